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
#include <mutex>
#include <vector>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <memory>
#include <ctime>
#include <stdexcept>
#include <string>
#include <thread>

#include "console/terminal/terminal_console.h"
#include "console/terminal/utf8_probe.h"
#include "tests/support/sound_device.h"

namespace sortdemo {
namespace {

// Keys as a sort watches them: Esc cancelling, c and the arrows.
constexpr KeySet Watched = KeySet()
                               .WithCancelling(Key{Key::Escape, 0})
                               .With(Key{Key::Char, 'c'})
                               .With(Key{Key::Left, 0})
                               .With(Key{Key::Right, 0});

using audio::Threads;
using audio::ThreadsBeforeOpening;
using audio::ThreadsOnceJoinedAreGone;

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
            reader_id = gettid();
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
        if (reader.joinable()) {
            reader.join();
            // Gone from the process's threads before the next test counts them.
            audio::WaitUntilUnlisted(reader_id);
        }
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
    pid_t reader_id = 0;  // written by the reader before the join reads it
    std::thread reader;
};

// A terminal played by the test on the master side of an 80x50 pty: it
// keeps what the console writes, and answers each cursor position request
// as the script for that request says, with pieces of the answer at their
// times after the request (or not at all).
class ScriptedTerminal {
public:
    struct Piece {
        int after_ms;
        std::string bytes;
    };
    using Answer = std::vector<Piece>;

    explicit ScriptedTerminal(std::vector<Answer> answers) : answers_(std::move(answers)) {
        struct winsize size {};
        size.ws_col = 80;
        size.ws_row = 50;
        if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return;
        reader_ = std::thread([this] { Run(); });
    }
    ~ScriptedTerminal() {
        done_ = true;
        if (reader_.joinable()) reader_.join();
        close(master);
        close(slave);
    }
    void Type(const std::string& keys) const { [[maybe_unused]] ssize_t n = write(master, keys.data(), keys.size()); }
    std::string Output() {
        std::lock_guard<std::mutex> lock(mutex_);
        return output_;
    }
    // What is left in the terminal's input for whoever reads it next (the
    // shell), read in raw mode.
    std::string LeftForTheShell() const {
        struct termios modes {};
        tcgetattr(slave, &modes);
        struct termios raw = modes;
        cfmakeraw(&raw);
        tcsetattr(slave, TCSANOW, &raw);
        std::string left = ReadUntil(slave, "\x01never", 300);
        tcsetattr(slave, TCSANOW, &modes);
        return left;
    }

    int master = -1, slave = -1;

private:
    void Run() {
        using Clock = std::chrono::steady_clock;
        std::vector<std::pair<Clock::time_point, std::string>> due;
        std::size_t asked = 0;
        std::size_t searched = 0;
        while (!done_) {
            const Clock::time_point now = Clock::now();
            for (auto it = due.begin(); it != due.end();) {
                if (it->first <= now) {
                    Type(it->second);
                    it = due.erase(it);
                } else {
                    ++it;
                }
            }
            struct pollfd fd {master, POLLIN, 0};
            if (poll(&fd, 1, 5) <= 0) continue;
            char bytes[4096];
            const ssize_t n = read(master, bytes, sizeof bytes);
            if (n <= 0) continue;
            std::lock_guard<std::mutex> lock(mutex_);
            output_.append(bytes, static_cast<std::size_t>(n));
            for (std::size_t at; (at = output_.find("\x1b[6n", searched)) != std::string::npos; searched = at + 4) {
                if (asked < answers_.size())
                    for (const Piece& piece : answers_[asked])
                        due.emplace_back(Clock::now() + std::chrono::milliseconds(piece.after_ms), piece.bytes);
                ++asked;
            }
        }
    }

    std::vector<Answer> answers_;
    std::atomic<bool> done_{false};
    std::thread reader_;
    std::mutex mutex_;
    std::string output_;
};

// Answers the UTF-8 probe's two questions may get from a slow or odd
// terminal, and what the console must make of them: none of their bytes is
// ever a typed key, an answer that comes after the console left is taken
// off the shell's input, and the probe's character is blanked whenever it
// was written.
TEST(TerminalConsoleProbe, LateOrSplitAnswersAreNeverTypedAndTheCharacterIsBlanked) {
    setenv("TERM", "xterm-256color", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    using Answer = ScriptedTerminal::Answer;
    struct Case {
        const char* name;
        std::vector<Answer> answers;
        bool character_written;
    };
    const Case cases[] = {
        {"both answers at once", {{{1, "\x1b[2;1R"}}, {{1, "\x1b[2;2R"}}}, true},
        {"the first answer split across the deadline", {{{20, "\x1b[2"}, {300, ";1R"}}}, false},
        {"the first answer split after its ESC, across the deadline", {{{20, "\x1b"}, {300, "[2;1R"}}}, false},
        {"the first answer after the deadline", {{{260, "\x1b[2;1R"}}}, false},
        {"the second answer after the deadline", {{{1, "\x1b[2;1R"}}, {{350, "\x1b[2;2R"}}}, true},
        {"the second answer split after its ESC", {{{1, "\x1b[2;1R"}}, {{1, "\x1b"}, {300, "[2;2R"}}}, true},
        {"the second answer never", {{{1, "\x1b[2;1R"}}, {}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedTerminal term(c.answers);
        ASSERT_GE(term.master, 0);
        {
            TerminalConsole con(term.slave, term.slave);
            con.TakeScreen();
            // The late answers come in during a pause; keys typed after them
            // are read at the prompt, and nothing else.  (A terminal sends
            // its answer before any key typed after it, however the bytes
            // are split on the way.)
            con.PauseMs(400, Watched);
            term.Type("7\r");
            EXPECT_EQ(con.ReadKey(), (Key{Key::Char, '7'})) << "an answer's bytes were typed";
            EXPECT_EQ(con.ReadKey(), (Key{Key::Enter, 0}));
            EXPECT_EQ(con.TakeKeyOf(Watched), std::nullopt);
            con.GiveScreenBack();
        }
        EXPECT_EQ(term.LeftForTheShell(), "");
        const std::string out = term.Output();
        const std::size_t character = out.find("\xc3\xa9");
        EXPECT_EQ(character != std::string::npos, c.character_written);
        if (character != std::string::npos) {
            EXPECT_NE(out.find(terminal::Utf8QuestionBlanked(), character), std::string::npos)
                << "the character was not blanked";
        }
    }
}

// An answer still to come when the console leaves is waited for a moment,
// so that it does not land in the shell.
TEST(TerminalConsoleProbe, AnAnswerThatComesAfterLeavingStaysOutOfTheShell) {
    setenv("TERM", "xterm-256color", 1);
    ScriptedTerminal term({{{280, "\x1b[24;1R"}}});
    ASSERT_GE(term.master, 0);
    {
        TerminalConsole con(term.slave, term.slave);
        con.TakeScreen();
        con.GiveScreenBack();
    }
    EXPECT_EQ(term.LeftForTheShell(), "");
}

// A terminal console that has taken its full screen on a drained pty, and
// gives it back at the end.
struct FullScreenOnPty {
    FullScreenOnPty() { con.TakeScreen(); }
    ~FullScreenOnPty() { con.GiveScreenBack(); }
    // Before the console: a terminal type with colours, SDL's dummy audio.
    bool environment = setenv("TERM", "xterm-256color", 1) == 0 && setenv("SDL_AUDIODRIVER", "dummy", 1) == 0;
    DrainedPty pty;
    TerminalConsole con{pty.slave, pty.slave};
};

// While the window is too small the program is held: a pause does not run
// down, so it lasts its length plus the time the message was up, and keys
// typed at the message are dropped; keys typed before it are kept.
TEST(TerminalConsoleHold, APauseWaitsOutTheTooSmallMessageAndKeysTypedAtItAreDropped) {
    FullScreenOnPty on;
    ASSERT_GE(on.pty.master, 0);
    DrainedPty& pty = on.pty;
    TerminalConsole& con = on.con;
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
    con.PauseMs(300, Watched);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    user.join();
    EXPECT_GE(ms, 300.0 + static_cast<double>(Message.count()) - 20.0);
    EXPECT_LE(ms, 300.0 + static_cast<double>(Message.count()) + 150.0);
    EXPECT_EQ(con.TakeKeyOf(Watched), std::nullopt) << "the Esc typed at the message was kept";
    pty.Type("b");
    const Key first = con.ReadKey(), second = con.ReadKey();
    EXPECT_EQ(first.kind, Key::Char);
    EXPECT_EQ(first.ch, 'a');
    EXPECT_EQ(second.ch, 'b') << "the x typed at the message was kept";
}

// Keys that are already waiting when the console finds the window too
// small were typed before the message: they stay, and come first.
TEST(TerminalConsoleHold, KeysWaitingWhenTheWindowIsFoundTooSmallAreKept) {
    FullScreenOnPty on;
    ASSERT_GE(on.pty.master, 0);
    DrainedPty& pty = on.pty;
    TerminalConsole& con = on.con;
    pty.Type("q");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    pty.Resize(60, 30);
    std::thread user([&pty] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        pty.Resize(80, 50);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        pty.Type("b");
    });
    const Key first = con.ReadKey();
    user.join();
    EXPECT_EQ(first, (Key{Key::Char, 'q'})) << "the key typed before the window shrank was dropped";
}

// A console whose start fails once it has made the step named.
class FailingConsole : public TerminalConsole {
public:
    FailingConsole(int fd, std::string failing) : TerminalConsole(fd, fd), failing_(std::move(failing)) {}

protected:
    void StepTaken(std::string_view step) override {
        if (step == failing_) throw std::runtime_error("injected failure after " + std::string(step));
    }

private:
    std::string failing_;
};

// Whatever step fails, everything made before it is given back, standard
// error first of all, so the reason can be printed and read.
TEST(TerminalConsoleStart, AFailureAtAnyStepGivesEverythingBack) {
    setenv("TERM", "xterm-256color", 1);
    for (const char* failing : {"signals", "modes", "stderr", "probe", "locale", "size", "screen"}) {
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
            FailingConsole con(slave, failing);
            try {
                con.TakeScreen();
                ADD_FAILURE() << "the screen was taken";
            } catch (const std::runtime_error& error) {
                message = error.what();
            }
            EXPECT_EQ(con.ReadKey(), (Key{Key::Closed, 0})) << "the screen was left taken";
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

// The character type the console chose stays while a thread of the sound
// device may still read it: the terminal is given back first, the device
// closed, and only then the character type, also when the device's worker
// overruns the close's bound and is left behind.  SDL's disk driver sleeps
// its delay between buffers, and closing waits for that.
TEST(TerminalConsoleSpeaker, TheCharacterTypeGoesBackOnlyOnceTheDevicesWorkerIsDoneOrLeft) {
    struct Case {
        const char* delay_ms;
        bool left_behind;
    };
    for (const Case c : {Case{"20", false}, Case{"3200", true}}) {
        SCOPED_TRACE(std::string("a delay of ") + c.delay_ms + " ms");
        setenv("TERM", "xterm-256color", 1);
        const audio::DiskRecording recording("speaker", c.delay_ms);
        // The terminal does not answer the probe: the console goes by
        // LC_CTYPE, and takes a UTF-8 character type for the test's C.
        setenv("LC_ALL", "C.UTF-8", 1);
        std::setlocale(LC_CTYPE, "C");
        DrainedPty pty;
        ASSERT_GE(pty.master, 0);
        const int threads = ThreadsBeforeOpening();
        auto con = std::make_unique<TerminalConsole>(pty.slave, pty.slave);
        con->TakeScreen();
        const std::string chosen = std::setlocale(LC_CTYPE, nullptr);
        ASSERT_NE(chosen, "C");
        ASSERT_TRUE(con->OpenToneDevice());
        con->ToneOn(1000);
        con->PauseMs(30, Watched);
        con->ToneOff();
        con->GiveScreenBack();
        EXPECT_GT(Threads(), threads);
        EXPECT_EQ(std::setlocale(LC_CTYPE, nullptr), chosen) << "given back while the device is open";
        const auto closing = std::chrono::steady_clock::now();
        con.reset();
        const double closing_ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - closing).count();
        EXPECT_EQ(std::setlocale(LC_CTYPE, nullptr), std::string("C"));
        if (c.left_behind) {
            EXPECT_GT(Threads(), threads) << "the worker is left behind";
            EXPECT_GE(closing_ms, 2000.0);
            EXPECT_LT(closing_ms, 2300.0);
            // It ends on its own a moment later.
            const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(3);
            while (Threads() != threads && std::chrono::steady_clock::now() < give_up)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            EXPECT_EQ(Threads(), threads);
        } else {
            EXPECT_EQ(ThreadsOnceJoinedAreGone(threads), threads);
        }
        unsetenv("LC_ALL");
    }
}

// The keys that control a sort on a real terminal: one typed cuts a pause
// short, which says how much of it was left; a paused sort's wait ends at
// one and leaves the other keys for the prompt; the clock held stands still.
TEST(TerminalConsoleControls, PausesAndWaitsEndAtAControlKeyAndLeaveTheOthers) {
    FullScreenOnPty on;
    ASSERT_GE(on.pty.master, 0);
    DrainedPty& pty = on.pty;
    TerminalConsole& con = on.con;
    using Clock = std::chrono::steady_clock;
    const auto ms_since = [](Clock::time_point t) {
        return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
    };
    pty.Type("x");
    std::thread user([&pty] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        pty.Type("c");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        pty.Type("y\x1b[D");
    });
    auto start = Clock::now();
    const int left = con.PauseMs(600, Watched);
    const double cut = ms_since(start);
    EXPECT_GE(cut, 90.0);
    EXPECT_LE(cut, 300.0);
    EXPECT_NEAR(left, 600.0 - cut, 10.0);
    EXPECT_EQ(con.TakeKeyOf(Watched), (Key{Key::Char, 'c'}));
    EXPECT_EQ(con.TakeKeyOf(Watched), std::nullopt);

    start = Clock::now();
    con.SetClockHeld(true);
    const RunTime held = con.ReadClock();
    EXPECT_EQ(con.ReadKeyOf(Watched), (Key{Key::Left, 0}));
    EXPECT_GE(ms_since(start), 250.0);
    const RunTime still = con.ReadClock();
    con.SetClockHeld(false);
    user.join();
    EXPECT_LE(still - held, std::chrono::milliseconds(20)) << "the held clock ran on";
    EXPECT_EQ(con.ReadKey(), (Key{Key::Char, 'x'}));
    EXPECT_EQ(con.ReadKey(), (Key{Key::Char, 'y'}));
}

// The run clock reads the time since the console began, on the steady
// clock: whatever the time of day or the zone, a run is timed from zero.
TEST(TerminalConsoleClock, RunsFromTheConsolesStart) {
    setenv("TZ", "XYZ-05:30", 1);
    tzset();
    TerminalConsole con;
    const RunTime start = con.ReadClock();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const RunTime later = con.ReadClock();
    unsetenv("TZ");
    tzset();
    EXPECT_GE(start, RunTime{});
    EXPECT_LT(start, std::chrono::seconds(5)) << "not from the console's start";
    EXPECT_GE(later - start, std::chrono::milliseconds(50));
}

}  // namespace
}  // namespace sortdemo
