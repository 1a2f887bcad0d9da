/*
 * Reads the program's file and arguments from /proc/self, replaces the process image in place, and
 * wraps the account, thread and random calls. The functions are independent of each other. Those
 * that return an Error pass on the system's number and text; account_home and random_bytes signal
 * failure with an empty path or false.
 */
#include "os/process.hpp"

#include <pthread.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/random.h>
#include <unistd.h>

#include <csignal>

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
    // A zero byte ends each argument: "prog\0-v\0" gives {"prog", "-v"}, and two in a row give an
    // empty argument.
    for (char c : all) {
        if (c == '\0') {
            args.push_back(std::move(current));
            // A moved-from string has no specified content, so it is cleared before the next
            // argument.
            current.clear();
        } else {
            current += c;
        }
    }
    return args;
}

Error run_again(const fs::path& program, std::vector<std::string> arguments) {
    // execv wants mutable, null-terminated pointers. They point into this function's own copies,
    // which must not be resized or moved before the call.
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

namespace {
struct OwnThread {
    const char* name;
    std::function<void()> body;
};

void* run_own_thread(void* data) {
    auto* thread = static_cast<OwnThread*>(data);
    // Named from inside: naming it from outside races with its end.
    pthread_setname_np(pthread_self(), thread->name);
    thread->body();
    return nullptr;
}
} // namespace

Result<void> run_on_own_thread(const char* name, std::size_t stack_bytes,
                               std::function<void()> body) {
    // Lives on this stack frame and is used by the new thread; the join below keeps it valid until
    // body has returned.
    OwnThread thread{name, std::move(body)};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // pthread calls return their error number and do not set errno. A stack size the system
    // refuses skips the creation, and body never runs.
    int rc = pthread_attr_setstacksize(&attributes, stack_bytes);
    pthread_t handle{};
    if (rc == 0)
        rc = pthread_create(&handle, &attributes, &run_own_thread, &thread);
    pthread_attr_destroy(&attributes);
    if (rc != 0)
        return Error{std::strerror(rc), rc};
    pthread_join(handle, nullptr);
    return {};
}

void end_with_parent() {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
}

long process_id() {
    return static_cast<long>(::getpid());
}

bool random_bytes(unsigned char* bytes, std::size_t size) {
    std::size_t filled = 0;
    while (filled < size) {
        // May give fewer bytes than asked: 256 of 300 leaves 44 to fetch at offset 256. After a
        // false return the buffer may be partly filled and must not be used.
        const ssize_t n = ::getrandom(bytes + filled, size - filled, 0);
        if (n < 0)
            return false;
        filled += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace tavrel::os
