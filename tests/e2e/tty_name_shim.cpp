// Loaded into the program under test with LD_PRELOAD: the terminal has no
// name (ttyname_r fails, as for a terminal from another mount namespace),
// and with TTY_NAME_SHIM_NO_LINKS set, the descriptors' links in /proc
// cannot be opened either, so that the program has only the shell's
// descriptor of its terminal, which blocks.
#include <dlfcn.h>
#include <fcntl.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

using OpenFunction = int (*)(const char*, int, ...);

bool Refused(const char* path) {
    return std::getenv("TTY_NAME_SHIM_NO_LINKS") != nullptr && std::strncmp(path, "/proc/self/fd/", 14) == 0;
}

}  // namespace

extern "C" int ttyname_r(int, char*, std::size_t) { return ENODEV; }

// The program opens the terminal with open().
extern "C" int open(const char* path, int flags, ...) {
    static const auto real = reinterpret_cast<OpenFunction>(dlsym(RTLD_NEXT, "open"));
    if (Refused(path)) {
        errno = ENOENT;
        return -1;
    }
    va_list args;
    va_start(args, flags);
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? static_cast<mode_t>(va_arg(args, int)) : 0;
    va_end(args);
    return real(path, flags, mode);
}
