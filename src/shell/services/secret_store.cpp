/*
 * Sets up the store and checks secret names by length and character.
 */
#include "secret_store.hpp"

#include <algorithm>
#include <cctype>

namespace tavrel::services {

SecretStore::SecretStore(std::string application, std::chrono::milliseconds timeout)
    : application_(std::move(application)), timeout_(timeout) {}

bool SecretStore::valid_name(const std::string& name) {
    return !name.empty() && name.size() <= 64 &&
           std::all_of(name.begin(), name.end(), [](unsigned char c) {
               // std::isalnum is undefined for negative values, hence the unsigned char parameter.
               return std::isalnum(c) || c == '.' || c == '-' || c == '_';
           });
}

} // namespace tavrel::services
