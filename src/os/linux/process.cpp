#include "os/process.hpp"

#include <pwd.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace tavrel::os {

namespace fs = std::filesystem;

Result<fs::path> program_path() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        return Error{ec.message(), ec.value()};
    return exe;
}

std::vector<std::string> program_arguments() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    std::string current;
    for (char c : all) {
        if (c == '\0') {
            args.push_back(std::move(current));
            current.clear();
        } else {
            current += c;
        }
    }
    return args;
}

Error run_again(const fs::path& program, std::vector<std::string> arguments) {
    std::vector<char*> argv;
    for (auto& arg : arguments)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    ::execv(program.empty() ? "/proc/self/exe" : program.c_str(), argv.data());
    const int code = errno;
    return Error{std::strerror(code), code};
}

fs::path account_home() {
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    return {};
}

long process_id() {
    return static_cast<long>(::getpid());
}

bool random_bytes(unsigned char* bytes, std::size_t size) {
    std::size_t filled = 0;
    while (filled < size) {
        const ssize_t n = ::getrandom(bytes + filled, size - filled, 0);
        if (n < 0)
            return false;
        filled += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace tavrel::os
