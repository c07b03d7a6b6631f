// Loaded ahead of the C library into a test's child process (LD_PRELOAD): an fsync of a file
// whose path contains QUELLORA_TEST_FSYNC_PATH (is that path, with QUELLORA_TEST_FSYNC_WHOLE set:
// a folder and nothing in it) meets a device that refuses the flush (EIO), or, with
// QUELLORA_TEST_FSYNC=kill, the process dies by SIGKILL there, with the file written and not yet
// renamed. Every other fsync is the system's own.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <unistd.h>

namespace {

bool pathMatches(int fd) {
    const char *wanted = std::getenv("QUELLORA_TEST_FSYNC_PATH");
    if (!wanted || !*wanted) return false;
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[4096];
    const ssize_t length = ::readlink(link, path, sizeof path - 1);
    if (length <= 0) return false;
    path[length] = '\0';
    if (std::getenv("QUELLORA_TEST_FSYNC_WHOLE")) return std::strcmp(path, wanted) == 0;
    return std::strstr(path, wanted) != nullptr;
}

} // namespace

extern "C" int fsync(int fd) {
    if (pathMatches(fd)) {
        const char *action = std::getenv("QUELLORA_TEST_FSYNC");
        if (action && std::strcmp(action, "kill") == 0) ::kill(::getpid(), SIGKILL);
        errno = EIO;
        return -1;
    }
    using Fsync = int (*)(int);
    static const auto real = reinterpret_cast<Fsync>(::dlsym(RTLD_NEXT, "fsync"));
    if (!real) {
        errno = ENOSYS;
        return -1;
    }
    return real(fd);
}
