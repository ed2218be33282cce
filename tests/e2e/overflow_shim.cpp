// Loaded into the program under test with LD_PRELOAD: once the program reads
// the bytes OVERFLOW_SHIM_TRIGGER names from any descriptor, read() recurses
// without end, so that the program dies of a real stack overflow in the
// middle of a libc call, as a fault of its own would make it.
#include <dlfcn.h>
#include <sys/types.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

using ReadFunction = ssize_t (*)(int, void*, std::size_t);

// A page of stack a call, with nothing the compiler can turn into a loop;
// the depth test only keeps it from seeing that the recursion has no end.
[[gnu::noinline]] int Recurse(std::uintptr_t depth) {
    volatile char page[4096];
    page[depth % sizeof page] = static_cast<char>(depth);
    if (depth == UINTPTR_MAX) return page[0];
    return Recurse(depth + 1) + page[(depth + 1) % sizeof page];
}

}  // namespace

extern "C" ssize_t read(int fd, void* buffer, std::size_t size) {
    static const auto real = reinterpret_cast<ReadFunction>(dlsym(RTLD_NEXT, "read"));
    const ssize_t got = real(fd, buffer, size);
    const char* trigger = std::getenv("OVERFLOW_SHIM_TRIGGER");
    if (got > 0 && trigger != nullptr && *trigger != '\0' &&
        memmem(buffer, static_cast<std::size_t>(got), trigger, std::strlen(trigger)) != nullptr)
        return Recurse(0);
    return got;
}
