#include "console/terminal/fd_io.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace sortdemo::terminal {

ReadResult ReadNow(int fd, char* buffer, std::size_t size) {
    // A look without sleeping: the descriptor is the shell's own, which
    // blocks, so a read must only come once there is something to read.
    struct pollfd p {fd, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) return {};
    if (p.revents & POLLNVAL) return {0, true};
    const ssize_t got = read(fd, buffer, size);
    if (got > 0) return {static_cast<std::size_t>(got), false};
    if (got == 0 || (errno != EINTR && errno != EAGAIN)) return {0, true};
    return {};
}

void OpenClosedStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free descriptor is this one.
        const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) close(opened);
    }
}

}  // namespace sortdemo::terminal
