/*
 * Builds a fixed set of terminal modes and a window size and hands both to openpty, so the slave
 * has them from the start. Later size changes use the same conversion, and modes are compared
 * field by field. A failed openpty or resize throws with the errno text.
 */
#include "tests/support/pty.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#if defined(__APPLE__)
#include <util.h>
#else
#include <pty.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace sortdemo::pty {
namespace {

// Reads errno, so it must come straight after the failing call, before another can overwrite it.
[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

// The kernel's fields are 16 bits wide: 65536 would wrap to 0.
winsize WindowSize(int cols, int rows) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(cols);
    size.ws_row = static_cast<unsigned short>(rows);
    return size;
}

}  // namespace

termios SaneModes() {
    termios t{};
    t.c_iflag = BRKINT | ICRNL | IXON | IMAXBEL | IUTF8;
    t.c_oflag = OPOST | ONLCR;
    t.c_cflag = CS8 | CREAD | HUPCL;
    t.c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | IEXTEN | ECHOCTL | ECHOKE;
    t.c_cc[VINTR] = 0x03;
    t.c_cc[VQUIT] = 0x1c;
    t.c_cc[VERASE] = 0x7f;
    t.c_cc[VKILL] = 0x15;
    t.c_cc[VEOF] = 0x04;
    t.c_cc[VSTART] = 0x11;
    t.c_cc[VSTOP] = 0x13;
    t.c_cc[VSUSP] = 0x1a;
    t.c_cc[VREPRINT] = 0x12;
    t.c_cc[VWERASE] = 0x17;
    t.c_cc[VLNEXT] = 0x16;
    t.c_cc[VDISCARD] = 0x0f;
    // These two count only once a program leaves canonical mode: a read then waits, with no timer,
    // for at least one byte.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, B38400);
    cfsetospeed(&t, B38400);
    return t;
}

std::string DiffModes(const termios& before, const termios& after) {
    std::string out;
    // Equal values add nothing, so the separator stands only between differences and identical
    // modes give an empty string.
    auto note = [&out](const std::string& field, unsigned long a, unsigned long b) {
        if (a == b) return;
        char buf[96];
        std::snprintf(buf, sizeof buf, "%s 0x%lx != 0x%lx", field.c_str(), a, b);
        if (!out.empty()) out += "; ";
        out += buf;
    };
    note("c_iflag", before.c_iflag, after.c_iflag);
    note("c_oflag", before.c_oflag, after.c_oflag);
    note("c_cflag", before.c_cflag, after.c_cflag);
    note("c_lflag", before.c_lflag, after.c_lflag);
    for (int i = 0; i < NCCS; ++i) note("c_cc[" + std::to_string(i) + "]", before.c_cc[i], after.c_cc[i]);
    return out;
}

PtyPair OpenPty(int cols, int rows) {
    termios modes = SaneModes();
    winsize size = WindowSize(cols, rows);
    PtyPair pty;
    if (openpty(&pty.master, &pty.slave, nullptr, &modes, &size) < 0) Fail("openpty");
    for (int fd : {pty.master, pty.slave}) fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC);
    // This flag belongs to the master's own open file, so reads on the slave still block.
    fcntl(pty.master, F_SETFL, fcntl(pty.master, F_GETFL) | O_NONBLOCK);
    return pty;
}

void SetWindowSize(int fd, int cols, int rows) {
    const winsize size = WindowSize(cols, rows);
    if (ioctl(fd, TIOCSWINSZ, &size) < 0) Fail("TIOCSWINSZ");
}

}  // namespace sortdemo::pty
