// This process as the system knows it: the program file, the arguments it
// was started with, and starting it again in place.
#pragma once

#include "result.hpp"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tavrel::os {

// The running program's file. Take it early: once an update has replaced the
// file, the system names the old, deleted one.
Result<std::filesystem::path> program_path();

// The arguments this process was started with, the program's name first.
std::vector<std::string> program_arguments();

// Replaces this process with program (empty: the running image) and
// arguments. Returns only when that failed, with the system's text.
Error run_again(const std::filesystem::path& program, std::vector<std::string> arguments);

// The home folder of the user running this process, from the account
// database; empty when it has none.
std::filesystem::path account_home();

// Runs body on a new thread of its own, named name, with a stack of
// stack_bytes, and waits for it. A failure is the system's text: the thread
// could not be made.
Result<void> run_on_own_thread(const char* name, std::size_t stack_bytes,
                               std::function<void()> body);

// Asks the system to end this process when the one that started it ends.
void end_with_parent();

// This process's number.
long process_id();

// Fills bytes from the system's random source; false when it gave none.
bool random_bytes(unsigned char* bytes, std::size_t size);

} // namespace tavrel::os
