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
#include <condition_variable>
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

#include "console/terminal/locale_choice.h"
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

using terminal::CtypeIsUtf8;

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
// console's writes never block; what they wrote is kept.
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
                const ssize_t n = read(master, bytes, sizeof bytes);
                if (n <= 0) return;
                const std::lock_guard<std::mutex> hold(lock);
                written.append(bytes, static_cast<std::size_t>(n));
                arrived.notify_all();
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
    // Types `keys` while the console is not reading, and waits until its
    // side of the pty can read them: the kernel hands them over a moment
    // after they are typed.
    void TypeAhead(const std::string& keys) const {
        int before = 0;
        ioctl(slave, FIONREAD, &before);
        Type(keys);
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        for (int now = before; now < before + static_cast<int>(keys.size()) &&
                               std::chrono::steady_clock::now() < give_up;
             ioctl(slave, FIONREAD, &now))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Whether the console has written `text` (from its `from`th byte on)
    // within a few seconds.
    bool WaitFor(const std::string& text, std::size_t from = 0) {
        std::unique_lock<std::mutex> hold(lock);
        return arrived.wait_for(hold, std::chrono::seconds(5),
                                [&] { return written.find(text, std::min(from, written.size())) != std::string::npos; });
    }
    std::size_t BytesWritten() {
        const std::lock_guard<std::mutex> hold(lock);
        return written.size();
    }

    int master = -1, slave = -1;
    std::atomic<bool> done{false};
    pid_t reader_id = 0;  // written by the reader before the join reads it
    std::thread reader;
    std::mutex lock;
    std::condition_variable arrived;
    std::string written;  // under lock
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

// The seconds of a time stamp, from midnight.
double Seconds(RunTime t) { return std::chrono::duration<double>(t).count(); }

// While the window is too small the program is held: a pause does not run
// down and the program's clock stands still, so the pause takes its length
// of the program's time however long the message is up, and ends only once
// the window is large again.  Keys typed at the message are dropped; keys
// typed before it are kept.  Measured with the program's own clock, and the
// message's time by what the test saw, so that a busy machine's late
// wake-ups count for nothing.
TEST(TerminalConsoleHold, APauseWaitsOutTheTooSmallMessageAndKeysTypedAtItAreDropped) {
    using Clock = std::chrono::steady_clock;
    FullScreenOnPty on;
    ASSERT_GE(on.pty.master, 0);
    DrainedPty& pty = on.pty;
    TerminalConsole& con = on.con;
    pty.TypeAhead("a");
    Clock::time_point shown{}, restored{};
    std::atomic<bool> seen{false};
    std::thread user([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const std::size_t from = pty.BytesWritten();
        pty.Resize(60, 30);
        seen = pty.WaitFor("This window is 60 columns by 30 rows.", from);
        shown = Clock::now();
        pty.Type("x\x1b");  // at the message
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        restored = Clock::now();
        pty.Resize(80, 50);
    });
    const double before = Seconds(con.ReadClock());
    const Clock::time_point start = Clock::now();
    con.PauseMs(300, Watched);
    const Clock::time_point end = Clock::now();
    const double ran = Seconds(con.ReadClock()) - before;
    user.join();
    ASSERT_TRUE(seen) << "the message was not shown";
    EXPECT_GE(end, restored) << "the pause ended while the message was up";
    const double held = std::chrono::duration<double>(restored - shown).count();
    EXPECT_GE(std::chrono::duration<double>(end - start).count() - ran, held - 0.02)
        << "the clock ran while the message was up";
    // 0.5 s, had the pause begun again once the window was large.
    EXPECT_GE(ran, 0.29);
    EXPECT_LE(ran, 0.40);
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
    pty.TypeAhead("q");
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
        EXPECT_EQ(uselocale(locale_t{}), LC_GLOBAL_LOCALE) << "the character type was kept";
        close(master);
        close(slave);
    }
}

// The character type the console chooses is its own thread's: the
// process's locale, which the sound device's threads read however long they
// run on after the device is closed, never changes, and the thread is back
// on it once the console is gone.
TEST(TerminalConsoleLocale, TheCharacterTypeIsTheConsolesThreadsAlone) {
    setenv("TERM", "xterm-256color", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // The terminal does not answer the probe: the console goes by LC_CTYPE,
    // and takes a UTF-8 character type for the process's C.
    setenv("LC_ALL", "C.UTF-8", 1);
    std::setlocale(LC_CTYPE, "C");
    const auto another_thread_utf8 = [] {
        bool utf8 = true;
        std::thread([&utf8] { utf8 = CtypeIsUtf8(); }).join();
        return utf8;
    };
    {
        DrainedPty pty;
        ASSERT_GE(pty.master, 0);
        TerminalConsole con(pty.slave, pty.slave);
        con.TakeScreen();
        EXPECT_TRUE(CtypeIsUtf8()) << "the console's thread did not get its choice";
        EXPECT_FALSE(another_thread_utf8()) << "the process's locale was changed";
        EXPECT_EQ(std::setlocale(LC_CTYPE, nullptr), std::string("C"));
        con.GiveScreenBack();
    }
    EXPECT_EQ(uselocale(locale_t{}), LC_GLOBAL_LOCALE) << "the thread kept a locale of its own";
    EXPECT_FALSE(CtypeIsUtf8());
    EXPECT_EQ(std::setlocale(LC_CTYPE, nullptr), std::string("C"));
    unsetenv("LC_ALL");
}

// The keys that control a sort on a real terminal: one typed cuts a pause
// short, which says how much of it was left, as the program's clock has it;
// a paused sort's wait ends at one and leaves the other keys for the prompt;
// the clock held stands still.
TEST(TerminalConsoleControls, PausesAndWaitsEndAtAControlKeyAndLeaveTheOthers) {
    FullScreenOnPty on;
    ASSERT_GE(on.pty.master, 0);
    DrainedPty& pty = on.pty;
    TerminalConsole& con = on.con;
    pty.TypeAhead("x");
    std::thread user([&pty] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        pty.Type("c");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        pty.Type("y\x1b[D");
    });
    const double before = Seconds(con.ReadClock());
    const int left = con.PauseMs(600, Watched);
    const double ran_ms = (Seconds(con.ReadClock()) - before) * 1000.0;
    EXPECT_GT(left, 0) << "the key did not cut the pause short";
    // What was left and what ran make the pause, give or take the drawing
    // before it and the clock's hundredths: 900 ms, had it said it was all left.
    EXPECT_GE(left + ran_ms, 590.0);
    EXPECT_LE(left + ran_ms, 700.0);
    EXPECT_EQ(con.TakeKeyOf(Watched), (Key{Key::Char, 'c'}));
    EXPECT_EQ(con.TakeKeyOf(Watched), std::nullopt);

    con.SetClockHeld(true);
    const RunTime held = con.ReadClock();
    EXPECT_EQ(con.ReadKeyOf(Watched), (Key{Key::Left, 0}));
    const RunTime still = con.ReadClock();
    con.SetClockHeld(false);
    user.join();
    EXPECT_EQ(still, held) << "the held clock ran on";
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
