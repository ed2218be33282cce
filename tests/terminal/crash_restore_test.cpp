// The crash handler's give-back, in child processes that crash: the bytes
// it writes are whole whatever re-arming it meets, and no terminal that
// takes nothing (its output stopped by Ctrl-S, or its queue full) holds the
// crash, on the program's own descriptor or on the shell's, which blocks.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "console/terminal/crash_restore.h"
#include "console/terminal/signals.h"

namespace sortdemo::terminal {
namespace {

namespace signals = terminal_signals;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Runs `crash` in a child process with the program's handlers installed,
// which is to die of SIGABRT; no core file.
pid_t CrashingChild(const std::function<void()>& crash) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    if (!signals::Install()) _exit(3);
    crash();
    _exit(4);  // it did not crash
}

// The child's wait status once it has ended, if that is within `bound`;
// otherwise it is killed, and there is none.
std::optional<int> EndWithin(pid_t pid, Clock::duration bound) {
    const Clock::time_point give_up = Clock::now() + bound;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (Clock::now() >= give_up) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return std::nullopt;
        }
        std::this_thread::sleep_for(5ms);
    }
    return status;
}

// Everything readable on `fd` until its other end is closed, or `bound`.
std::string ReadAll(int fd, Clock::duration bound = 2s) {
    std::string got;
    const Clock::time_point give_up = Clock::now() + bound;
    while (Clock::now() < give_up) {
        struct pollfd p {fd, POLLIN, 0};
        if (poll(&p, 1, 20) <= 0) continue;
        char bytes[4096];
        const ssize_t n = read(fd, bytes, sizeof bytes);
        if (n <= 0) break;
        got.append(bytes, static_cast<std::size_t>(n));
    }
    return got;
}

bool DiedOfAbort(const std::optional<int>& status) { return status && WIFSIGNALED(*status) && WTERMSIG(*status) == SIGABRT; }

// A crash that comes while the bytes are armed again and again, with two
// texts of different lengths, on the thread that arms them or on another:
// what reaches the terminal is the one text or the other, whole.
TEST(CrashRestore, TheBytesWrittenAreWholeWhateverArmingTheCrashMeets) {
    const std::string a(200, 'a'), b(256, 'b');
    for (const bool on_another_thread : {false, true}) {
        SCOPED_TRACE(on_another_thread ? "crashed on another thread" : "crashed on the arming thread");
        int torn = 0;
        for (int run = 0; run < 100; ++run) {
            int ends[2];
            ASSERT_EQ(pipe(ends), 0);
            const pid_t pid = CrashingChild([&] {
                close(ends[0]);
                signals::ArmCrashRestore(ends[1], a, nullptr);
                const pthread_t armer = pthread_self();
                std::thread crash([armer, on_another_thread, run] {
                    std::this_thread::sleep_for(std::chrono::microseconds(100 + 37 * run % 500));
                    if (on_another_thread)
                        raise(SIGABRT);
                    else
                        pthread_kill(armer, SIGABRT);
                });
                for (;;) {
                    signals::ArmCrashRestore(ends[1], b, nullptr);
                    signals::ArmCrashRestore(ends[1], a, nullptr);
                }
            });
            close(ends[1]);
            const std::string got = ReadAll(ends[0]);
            close(ends[0]);
            ASSERT_TRUE(DiedOfAbort(EndWithin(pid, 5s)));
            if (got != a && got != b) ++torn;
        }
        EXPECT_EQ(torn, 0) << "of 100 crashes";
    }
}

// A terminal that takes nothing (Ctrl-S, or a full queue that nobody
// reads) holds no crash, on a descriptor that blocks or one that does not:
// its output goes again, the queue is thrown away, the bytes are written
// (after a CAN, if they had to wait), the modes set, and the shell's
// descriptor is left blocking.
TEST(CrashRestore, ATerminalThatTakesNothingHoldsNoCrash) {
    struct Case {
        const char* name;
        bool blocking;
        bool stopped;  // by Ctrl-S; otherwise its queue is full
    };
    const std::string restore = "\x1b[?1049l\x1b[0m\x1b[?25h";
    for (const Case c : {Case{"Ctrl-S, a descriptor that blocks", true, true},
                         Case{"Ctrl-S, a descriptor that does not block", false, true},
                         Case{"a full queue, a descriptor that blocks", true, false}}) {
        SCOPED_TRACE(c.name);
        int master = -1, slave = -1;
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        struct termios shell {};
        ASSERT_EQ(tcgetattr(slave, &shell), 0);
        struct termios program = shell;
        program.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        ASSERT_EQ(tcsetattr(slave, TCSANOW, &program), 0);
        const int flags = fcntl(slave, F_GETFL);
        if (c.stopped) {
            ASSERT_EQ(tcflow(slave, TCOOFF), 0);
        } else {
            // Full until it takes nothing more once the kernel has moved
            // what it can to the terminal's side.
            fcntl(slave, F_SETFL, flags | O_NONBLOCK);
            const std::string filler(4096, 'f');
            for (bool took = true; took; std::this_thread::sleep_for(20ms)) {
                took = false;
                while (write(slave, filler.data(), filler.size()) > 0) took = true;
            }
        }
        fcntl(slave, F_SETFL, c.blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK);
        const pid_t pid = CrashingChild([&] {
            close(master);
            signals::ArmCrashRestore(slave, restore, &shell);
            raise(SIGABRT);
        });
        EXPECT_TRUE(DiedOfAbort(EndWithin(pid, 5s))) << "the crash was held";
        // Stopped, it takes nothing until it is let go.
        const std::string got = ReadAll(master, 500ms);
        EXPECT_TRUE(got.ends_with(c.stopped ? "\x18" + restore : restore)) << got.size() << " bytes";
        struct termios after {};
        ASSERT_EQ(tcgetattr(slave, &after), 0);
        EXPECT_EQ(after.c_lflag, shell.c_lflag);
        EXPECT_EQ(after.c_iflag, shell.c_iflag);
        if (c.blocking) {
            EXPECT_EQ(fcntl(slave, F_GETFL) & O_NONBLOCK, 0) << "the shell's descriptor was left not blocking";
        }
        close(master);
        close(slave);
    }
}

}  // namespace
}  // namespace sortdemo::terminal
