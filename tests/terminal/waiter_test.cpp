// The terminal console's one waiter, with the program's real signal
// handlers in the test's own process: every kind of exit against every
// event that can come while it sleeps.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "console/terminal/signals.h"
#include "console/terminal/waiter.h"

namespace sortdemo::terminal {
namespace {

namespace signals = terminal_signals;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// What the console would do, written down; an ending signal ends the
// process as the console's does.
class RecordingActions final : public SignalActions {
public:
    std::vector<std::string> log;
    bool can_suspend = true;

    [[noreturn]] void EndBySignal(int sig) override {
        signals::Restore();
        signals::EndBySignal(sig);
    }
    bool CanSuspend() override { return can_suspend; }
    void Suspend() override { log.push_back("suspend"); }
    void LookAtWindow() override { log.push_back("window"); }
};

// A pipe whose write end takes nothing more until its read end is read.
struct FullPipe {
    int ends[2] = {-1, -1};
    FullPipe() {
        if (pipe(ends) != 0) return;
        fcntl(ends[1], F_SETFL, O_NONBLOCK);
        fcntl(ends[0], F_SETFL, O_NONBLOCK);
        const std::string chunk(4096, 'x');
        while (write(ends[1], chunk.data(), chunk.size()) > 0) {
        }
    }
    ~FullPipe() {
        close(ends[0]);
        close(ends[1]);
    }
    void MakeRoom() const {
        char bytes[65536];
        while (read(ends[0], bytes, sizeof bytes) > 0) {
        }
    }
};

struct Pipe {
    int ends[2] = {-1, -1};
    Pipe() { [[maybe_unused]] int r = pipe(ends); }
    ~Pipe() {
        close(ends[0]);
        close(ends[1]);
    }
};

enum class ExitKind { Input, Writable, Deadline };
enum class Event { None, Input, Room, Resize, Stop };

const char* Name(ExitKind k) {
    switch (k) {
        case ExitKind::Input: return "input";
        case ExitKind::Writable: return "writable";
        case ExitKind::Deadline: return "deadline";
    }
    return "?";
}
const char* Name(Event e) {
    switch (e) {
        case Event::None: return "nothing";
        case Event::Input: return "a byte to read";
        case Event::Room: return "room to write";
        case Event::Resize: return "SIGWINCH";
        case Event::Stop: return "SIGTSTP";
    }
    return "?";
}

// The wait of that kind, on `input` or `output`, until `deadline`; acting
// on every signal, or on the ending ones only.
WaitExits ExitsOf(ExitKind kind, bool all, int input, int output, Clock::time_point deadline) {
    WaitExits exits = kind == ExitKind::Input      ? WaitExits::Input(input).AndUntil(deadline)
                      : kind == ExitKind::Writable ? WaitExits::Writable(output).AndUntil(deadline)
                                                   : WaitExits::Until(deadline);
    return all ? exits : exits.EndingSignalsOnly();
}

class WaiterTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(signals::Install()); }
    void TearDown() override {
        signals::TakeStop();
        signals::TakeResize();
        signals::Restore();
    }
};

// Each exit, acting on every signal or on the ending ones only, against
// each event 20 ms into the wait: the wait ends by the event it watches
// (or by its deadline, 150 ms on, where nothing else ends it; 5 s on where
// something does, so that a late event still comes first), acts on a stop
// or a resize only when it may, and leaves the ones it may not pending.
TEST_F(WaiterTest, EndsByItsExitsAndActsOnTheSignalsItMay) {
    for (const ExitKind kind : {ExitKind::Input, ExitKind::Writable, ExitKind::Deadline}) {
        for (const bool all : {true, false}) {
            for (const Event event : {Event::None, Event::Input, Event::Room, Event::Resize, Event::Stop}) {
                SCOPED_TRACE(std::string(Name(kind)) + (all ? ", every signal" : ", ending signals only") +
                             ", with " + Name(event));
                RecordingActions actions;
                Waiter waiter(actions);
                const bool watched = (event == Event::Input && kind == ExitKind::Input) ||
                                     (event == Event::Room && kind == ExitKind::Writable);
                const bool signal = event == Event::Resize || event == Event::Stop;
                Pipe input;
                FullPipe output;
                const Clock::time_point start = Clock::now();
                const Clock::time_point deadline = start + (watched || signal ? 5000ms : 150ms);
                const WaitExits exits = ExitsOf(kind, all, input.ends[0], output.ends[1], deadline);
                std::thread events([&] {
                    std::this_thread::sleep_for(20ms);
                    if (event == Event::Input) [[maybe_unused]] ssize_t n = write(input.ends[1], "k", 1);
                    if (event == Event::Room) output.MakeRoom();
                    if (event == Event::Resize) kill(getpid(), SIGWINCH);
                    if (event == Event::Stop) kill(getpid(), SIGTSTP);
                });
                const Woken woken = waiter.Wait(exits);
                const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                events.join();

                EXPECT_EQ(woken.input, event == Event::Input && kind == ExitKind::Input);
                EXPECT_EQ(woken.writable, event == Event::Room && kind == ExitKind::Writable);
                EXPECT_EQ(woken.signal, signal);
                EXPECT_EQ(woken.deadline, !watched && !signal);
                if (!watched && !signal) {
                    EXPECT_GE(ms, 149.0);
                }

                std::vector<std::string> acted;
                if (all && event == Event::Resize) acted = {"window"};
                if (all && event == Event::Stop) acted = {"suspend"};
                EXPECT_EQ(actions.log, acted);
                EXPECT_EQ(waiter.Pending(), !all && signal);
                // What a write's wait left is acted on by the next wait that may,
                // at once.
                if (!all && signal) {
                    const Woken next = waiter.Wait(WaitExits::Until(Clock::now() + 1s));
                    EXPECT_TRUE(next.signal);
                    EXPECT_FALSE(next.deadline);
                    EXPECT_EQ(actions.log, (std::vector<std::string>{event == Event::Stop ? "suspend" : "window"}));
                    EXPECT_FALSE(waiter.Pending());
                }
            }
        }
    }
}

// A stop that comes before the screen is the program's to give back waits
// until it is; a resize does not.
TEST_F(WaiterTest, AStopWaitsUntilItCanBeActedOn) {
    RecordingActions actions;
    actions.can_suspend = false;
    Waiter waiter(actions);
    kill(getpid(), SIGTSTP);
    EXPECT_TRUE(waiter.Wait(WaitExits::Until(Clock::now() + 1s)).signal);
    const Woken woken = waiter.Wait(WaitExits::Until(Clock::now() + 50ms));
    EXPECT_TRUE(woken.deadline) << "a stop that cannot be acted on must not end the wait again and again";
    EXPECT_TRUE(actions.log.empty());
    EXPECT_FALSE(waiter.Pending());
    actions.can_suspend = true;
    EXPECT_TRUE(waiter.Pending());
    waiter.ActOnSignals();
    EXPECT_EQ(actions.log, (std::vector<std::string>{"suspend"}));
}

// An input already closed ends the wait at once, whatever else it waits
// for: a terminal that hung up under nohup is never slept on.
TEST_F(WaiterTest, AClosedInputEndsTheWaitAtOnce) {
    RecordingActions actions;
    Waiter waiter(actions);
    const Clock::time_point start = Clock::now();
    const Woken woken = waiter.Wait(WaitExits::Input(-1).AndUntil(Clock::now() + 5s));
    EXPECT_TRUE(woken.input);
    EXPECT_LT(Clock::now() - start, 2s) << "the closed input was slept on";
}

// An ending signal ends the process by that signal from any wait, however
// it acts on the others.
TEST_F(WaiterTest, AnEndingSignalEndsTheProgramFromEveryWait) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const ExitKind kind : {ExitKind::Input, ExitKind::Writable, ExitKind::Deadline}) {
        for (const bool all : {true, false}) {
            SCOPED_TRACE(std::string(Name(kind)) + (all ? ", every signal" : ", ending signals only"));
            EXPECT_EXIT(
                {
                    signals::Install();
                    RecordingActions actions;
                    Waiter waiter(actions);
                    Pipe input;
                    FullPipe output;
                    const Clock::time_point deadline = Clock::now() + 5s;
                    const WaitExits exits = ExitsOf(kind, all, input.ends[0], output.ends[1], deadline);
                    std::thread([] {
                        std::this_thread::sleep_for(20ms);
                        kill(getpid(), SIGTERM);
                    }).detach();
                    waiter.Wait(exits);
                    std::_Exit(3);  // the wait returned
                },
                testing::KilledBySignal(SIGTERM), "");
        }
    }
}

}  // namespace
}  // namespace sortdemo::terminal
