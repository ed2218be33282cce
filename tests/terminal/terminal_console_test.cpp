// The terminal console in the test's own process: taking the screen and
// failing halfway, and its clock.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <ctime>
#include <stdexcept>
#include <string>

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
