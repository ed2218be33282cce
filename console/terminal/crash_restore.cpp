#include "console/terminal/crash_restore.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>

namespace sortdemo::terminal_signals {

namespace {

// What a crash gives back, prepared whole before the handler may take it.
struct CrashRestore {
    int fd = -1;
    std::size_t length = 0;
    char bytes[256];
    bool has_modes = false;
    struct termios modes {};
};
// Two of them: the one armed, which the handler may take at any moment, and
// the one the next arming writes.
std::array<CrashRestore, 2> crash_restores{};
// Which one the crash handler takes: its index, or one of these.  The
// handler takes it by making it CrashTaken, after which nothing writes
// either of them again.
constexpr int NothingArmed = -1;
constexpr int CrashTaken = -2;
std::atomic<int> armed_restore{NothingArmed};
static_assert(std::atomic<int>::is_always_lock_free, "taken in a signal handler");

// How many times the crash handler finds the terminal taking nothing, a
// millisecond apart, once its queue has been thrown away, before it gives up.
constexpr int CrashWriteTries = 20;

// Writes every byte without waiting for the terminal.  One that takes
// nothing has its output started again (after Ctrl-S) and what it still
// holds thrown away, a sequence cut short by that ended by CAN, and the
// bytes written again from the first; one that still takes nothing has a
// few milliseconds in all.
void WriteAfterCrash(int fd, const char* bytes, std::size_t length) {
    std::size_t done = 0;
    bool emptied = false;
    for (int tries = 0; done < length && tries < CrashWriteTries;) {
        const ssize_t n = write(fd, bytes + done, length - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return;  // gone
        if (!emptied) {
            emptied = true;
            RestartOutput(fd);
            DropQueuedOutput(fd);
            done = 0;
            continue;
        }
        ++tries;
        const struct timespec moment {0, 1'000'000};
        nanosleep(&moment, nullptr);
    }
}

// Nothing can be worked out here; the bytes and modes were, when they were
// armed.  The program's own descriptor of the terminal does not block; the
// shell's, where the program has none of its own, is made not to for the
// writes, and given back as it was.
void GiveBack(const CrashRestore& restore) {
    const int fd = restore.fd;
    if (fd < 0) return;
    const int flags = fcntl(fd, F_GETFL);
    const bool blocks = flags >= 0 && (flags & O_NONBLOCK) == 0;
    if (blocks) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    WriteAfterCrash(fd, restore.bytes, restore.length);
    if (blocks) fcntl(fd, F_SETFL, flags);
    if (restore.has_modes) tcsetattr(fd, TCSANOW, &restore.modes);
}

}  // namespace

void GiveBackAfterCrash() {
    const int taken = armed_restore.exchange(CrashTaken);
    if (taken >= 0) GiveBack(crash_restores[static_cast<std::size_t>(taken)]);
}

void RestartOutput(int fd) {
    tcflow(fd, TCOON);
    // Output stopped by Ctrl-S goes again once the terminal stops taking
    // Ctrl-S and Ctrl-Q; the modes given back afterwards take them again.
    struct termios modes {};
    if (tcgetattr(fd, &modes) == 0 && (modes.c_iflag & IXON)) {
        modes.c_iflag &= static_cast<tcflag_t>(~IXON);
        tcsetattr(fd, TCSANOW, &modes);
    }
}

void DropQueuedOutput(int fd) {
    tcflush(fd, TCOFLUSH);
    [[maybe_unused]] const ssize_t n = write(fd, "\x18", 1);
}

void ArmCrashRestore(int fd, std::string_view bytes, const struct termios* modes) {
    int armed = armed_restore.load();
    if (armed == CrashTaken) return;
    // The handler can be reading only one it took, and none is written
    // once one is taken: the one not armed is free.
    const int next = armed == 0 ? 1 : 0;
    CrashRestore& restore = crash_restores[static_cast<std::size_t>(next)];
    restore.fd = fd;
    restore.length = std::min(bytes.size(), sizeof restore.bytes);
    std::memcpy(restore.bytes, bytes.data(), restore.length);
    restore.has_modes = modes != nullptr;
    if (modes) restore.modes = *modes;
    // Fails only where a crash took the one armed meanwhile.
    armed_restore.compare_exchange_strong(armed, next);
}

void DisarmCrashRestore() {
    int armed = armed_restore.load();
    while (armed >= 0 && !armed_restore.compare_exchange_weak(armed, NothingArmed)) {
    }
}

}  // namespace sortdemo::terminal_signals
