// The terminal console in the test's own process: taking the screen and
// failing halfway, holding while the window is too small, and its clock.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <ctime>
#include <stdexcept>
#include <string>
#include <thread>

#include "console/terminal_console.h"

namespace sortdemo {
namespace {

// Everything on the master side within the timeout, until `want` shows up.
std::string ReadUntil(int master, const std::string& want, int timeout_ms = 2000) {
    std::string got;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (got.find(want) == std::string::npos && std::chrono::steady_clock::now() < end) {
        struct pollfd fd {master, POLLIN, 0};
        if (poll(&fd, 1, 50) <= 0) continue;
        char bytes[4096];
        const ssize_t n = read(master, bytes, sizeof bytes);
        if (n > 0) got.append(bytes, static_cast<std::size_t>(n));
    }
    return got;
}

void (*Handler(int sig))(int) {
    struct sigaction now {};
    sigaction(sig, nullptr, &now);
    return now.sa_handler;
}

// A pty of 80x50 with its master side drained on a thread, so that the
// console's writes never block.
class DrainedPty {
public:
    DrainedPty() {
        struct winsize size {};
        size.ws_col = 80;
        size.ws_row = 50;
        if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return;
        reader = std::thread([this] {
            while (!done) {
                struct pollfd fd {master, POLLIN, 0};
                if (poll(&fd, 1, 20) <= 0) continue;
                char bytes[4096];
                if (read(master, bytes, sizeof bytes) <= 0) return;
            }
        });
    }
    ~DrainedPty() {
        done = true;
        if (reader.joinable()) reader.join();
        close(master);
        close(slave);
    }
    // Sets the window size and tells the console, as the kernel would tell
    // the terminal's foreground process.
    void Resize(int cols, int rows) const {
        struct winsize size {};
        size.ws_col = static_cast<unsigned short>(cols);
        size.ws_row = static_cast<unsigned short>(rows);
        ioctl(master, TIOCSWINSZ, &size);
        kill(getpid(), SIGWINCH);
    }
    void Type(const std::string& keys) const { [[maybe_unused]] ssize_t n = write(master, keys.data(), keys.size()); }

    int master = -1, slave = -1;
    std::atomic<bool> done{false};
    std::thread reader;
};

// While the window is too small the program is held: a pause does not run
// down, so it lasts its length plus the time the message was up, and keys
// typed at the message are dropped; keys typed before it are kept.
TEST(TerminalConsoleHold, APauseWaitsOutTheTooSmallMessageAndKeysTypedAtItAreDropped) {
    setenv("TERM", "xterm-256color", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    DrainedPty pty;
    ASSERT_GE(pty.master, 0);
    TerminalConsole con(pty.slave, pty.slave);
    con.SetScreenMode(ColourText80x50);
    pty.Type("a");
    constexpr auto Message = std::chrono::milliseconds(600);
    std::thread user([&pty, Message] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        pty.Resize(60, 30);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        pty.Type("x\x1b");  // at the message
        std::this_thread::sleep_for(Message - std::chrono::milliseconds(200));
        pty.Resize(80, 50);
    });
    const auto start = std::chrono::steady_clock::now();
    con.PauseMs(300);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    user.join();
    EXPECT_GE(ms, 300.0 + static_cast<double>(Message.count()) - 20.0);
    EXPECT_LE(ms, 300.0 + static_cast<double>(Message.count()) + 150.0);
    EXPECT_FALSE(con.TakeEscape()) << "the Esc typed at the message was kept";
    pty.Type("b");
    const Key first = con.ReadKey(), second = con.ReadKey();
    EXPECT_EQ(first.kind, Key::Char);
    EXPECT_EQ(first.ch, 'a');
    EXPECT_EQ(second.ch, 'b') << "the x typed at the message was kept";
    con.SetScreenMode(NormalTextMode);
}

// Whatever step fails, everything made before it is given back, standard
// error first of all, so the reason can be printed and read.
TEST(TerminalConsoleStart, AFailureAtAnyStepGivesEverythingBack) {
    setenv("TERM", "xterm-256color", 1);
    for (const char* failing : {"modes", "signals", "stderr", "locale", "size", "curses"}) {
        SCOPED_TRACE(failing);
        int master = -1, slave = -1;
        struct winsize size {};
        size.ws_col = 80;
        size.ws_row = 50;
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
        struct termios before {};
        ASSERT_EQ(tcgetattr(slave, &before), 0);
        const std::string ctype = std::setlocale(LC_CTYPE, nullptr);
        const auto int_handler = Handler(SIGINT), stop_handler = Handler(SIGTSTP), winch_handler = Handler(SIGWINCH);

        // Standard error on the same terminal, so the console mutes it.
        const int test_stderr = dup(STDERR_FILENO);
        dup2(slave, STDERR_FILENO);
        std::string message;
        {
            TerminalConsole con(slave, slave, [failing](std::string_view step) {
                if (step == failing) throw std::runtime_error("injected failure after " + std::string(step));
            });
            try {
                con.SetScreenMode(ColourText80x50);
                ADD_FAILURE() << "the screen was taken";
            } catch (const std::runtime_error& error) {
                message = error.what();
            }
            EXPECT_EQ(con.CurrentScreenMode(), NormalTextMode);
        }
        constexpr char Line[] = "sortdemo: still heard\n";
        [[maybe_unused]] ssize_t n = write(STDERR_FILENO, Line, sizeof Line - 1);
        dup2(test_stderr, STDERR_FILENO);
        close(test_stderr);

        EXPECT_EQ(message, std::string("injected failure after ") + failing);
        EXPECT_NE(ReadUntil(master, "still heard").find("sortdemo: still heard"), std::string::npos);
        struct termios after {};
        ASSERT_EQ(tcgetattr(slave, &after), 0);
        EXPECT_EQ(after.c_lflag, before.c_lflag);
        EXPECT_EQ(after.c_iflag, before.c_iflag);
        EXPECT_EQ(after.c_oflag, before.c_oflag);
        EXPECT_EQ(Handler(SIGINT), int_handler);
        EXPECT_EQ(Handler(SIGTSTP), stop_handler);
        EXPECT_EQ(Handler(SIGWINCH), winch_handler);
        EXPECT_EQ(std::setlocale(LC_CTYPE, nullptr), ctype);
        close(master);
        close(slave);
    }
}

// Run times are differences of stamps; stamps in local time would jump by an
// hour when the clocks change.  In a zone five and a half hours from UTC
// the stamps still read universal time.
TEST(TerminalConsoleClock, StampsUniversalTimeWhateverTheZone) {
    setenv("TZ", "XYZ-05:30", 1);
    tzset();
    TerminalConsole con;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::time_t now = std::time(nullptr);
        const TimeStamp stamp = con.ReadClock();
        struct tm utc {};
        gmtime_r(&now, &utc);
        if (stamp.Second != utc.tm_sec) continue;  // a second turned between the two readings
        EXPECT_EQ(stamp.Hour, utc.tm_hour);
        EXPECT_EQ(stamp.Minute, utc.tm_min);
        EXPECT_LT(stamp.Hundredths, 100);
        unsetenv("TZ");
        tzset();
        return;
    }
    FAIL() << "the clock never agreed with the system's UTC within a second";
}

}  // namespace
}  // namespace sortdemo
