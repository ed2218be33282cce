#include "console/terminal/fd_io.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace sortdemo::terminal {

ReadResult ReadNow(int fd, char* buffer, std::size_t size) {
    struct pollfd p {fd, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) return {};
    if (p.revents & POLLNVAL) return {0, true};
    const ssize_t got = read(fd, buffer, size);
    if (got > 0) return {static_cast<std::size_t>(got), false};
    if (got == 0 || (errno != EINTR && errno != EAGAIN)) return {0, true};
    return {};
}

Ready WaitForInput(int fd, int wake_fd, std::chrono::nanoseconds timeout) {
    struct pollfd fds[2] = {{fd, POLLIN, 0}, {wake_fd, POLLIN, 0}};
    struct timespec wait {};
    struct timespec* wait_for = nullptr;
    if (timeout.count() >= 0) {
        wait.tv_sec = static_cast<time_t>(timeout.count() / 1000000000);
        wait.tv_nsec = static_cast<long>(timeout.count() % 1000000000);
        wait_for = &wait;
    }
    const int ready = ppoll(fds, 2, wait_for, nullptr);
    if (ready < 0) return {false, true};  // a signal came
    return {fd >= 0 && fds[0].revents != 0, wake_fd >= 0 && (fds[1].revents & POLLIN) != 0};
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
