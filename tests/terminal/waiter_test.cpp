// The terminal console's one waiter, with the program's real signal
// handlers in the test's own process: every kind of exit against every
// event that can come while it sleeps.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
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

// Descriptor 0 is an input like any other: with nothing to read the wait
// lasts until its deadline, and a byte ends it.
TEST_F(WaiterTest, AWaitOnDescriptorZeroLastsUntilItsInputOrDeadline) {
    RecordingActions actions;
    Waiter waiter(actions);
    Pipe input;
    const int saved = dup(STDIN_FILENO);
    ASSERT_GE(saved, 0);
    ASSERT_EQ(dup2(input.ends[0], STDIN_FILENO), STDIN_FILENO);
    const Clock::time_point start = Clock::now();
    const Woken quiet = waiter.Wait(WaitExits::Input(STDIN_FILENO).AndUntil(start + 50ms));
    const Clock::duration waited = Clock::now() - start;
    [[maybe_unused]] const ssize_t n = write(input.ends[1], "k", 1);
    const Woken typed = waiter.Wait(WaitExits::Input(STDIN_FILENO).AndUntil(Clock::now() + 5s));
    dup2(saved, STDIN_FILENO);
    close(saved);
    EXPECT_FALSE(quiet.input);
    EXPECT_TRUE(quiet.deadline);
    EXPECT_GE(waited, 50ms);
    EXPECT_TRUE(typed.input);
    EXPECT_FALSE(typed.deadline);
}

// A deadline between two whole milliseconds is not cut short: the wait
// that ends by it ends after it.
TEST_F(WaiterTest, AWaitEndsByItsDeadlineNeverBeforeIt) {
    RecordingActions actions;
    Waiter waiter(actions);
    for (const auto left : {200us, 1700us, 10500us}) {
        SCOPED_TRACE(std::to_string(left.count()) + " us");
        const Clock::time_point deadline = Clock::now() + left;
        const Woken woken = waiter.Wait(WaitExits::Until(deadline));
        EXPECT_GE(Clock::now(), deadline);
        EXPECT_TRUE(woken.deadline);
    }
}

// A wait for input with no deadline sleeps until the input comes, and a
// deadline's wait ends by input it also asks for.
TEST_F(WaiterTest, AWaitForInputSleepsUntilItComes) {
    RecordingActions actions;
    Waiter waiter(actions);
    for (const bool deadline : {false, true}) {
        SCOPED_TRACE(deadline ? "a deadline and input" : "input alone");
        Pipe input;
        const Clock::time_point start = Clock::now();
        std::thread typist([&] {
            std::this_thread::sleep_for(50ms);
            [[maybe_unused]] const ssize_t n = write(input.ends[1], "k", 1);
        });
        const Woken woken = waiter.Wait(deadline ? WaitExits::Until(start + 5s).AndInput(input.ends[0])
                                                 : WaitExits::Input(input.ends[0]));
        const Clock::duration waited = Clock::now() - start;
        typist.join();
        EXPECT_TRUE(woken.input);
        EXPECT_FALSE(woken.deadline);
        EXPECT_GE(waited, 45ms);
        EXPECT_LT(waited, 4s);
    }
}

// Only what a wait asks for ends it: input waiting on descriptor 0 does not
// end a wait for a deadline or for room to write.
TEST_F(WaiterTest, InputNotAskedForDoesNotEndTheWait) {
    RecordingActions actions;
    Waiter waiter(actions);
    Pipe typed;
    [[maybe_unused]] const ssize_t n = write(typed.ends[1], "k", 1);
    const int saved = dup(STDIN_FILENO);
    ASSERT_GE(saved, 0);
    ASSERT_EQ(dup2(typed.ends[0], STDIN_FILENO), STDIN_FILENO);
    FullPipe output;
    const Woken until = waiter.Wait(WaitExits::Until(Clock::now() + 50ms));
    const Woken writable = waiter.Wait(WaitExits::Writable(output.ends[1]).AndUntil(Clock::now() + 50ms));
    dup2(saved, STDIN_FILENO);
    close(saved);
    EXPECT_FALSE(until.input);
    EXPECT_TRUE(until.deadline);
    EXPECT_FALSE(writable.input);
    EXPECT_FALSE(writable.writable);
    EXPECT_TRUE(writable.deadline);
}

// An errno left at EINTR by something before is no signal, whether the
// wait ends by its input or by its deadline.
TEST_F(WaiterTest, AStaleErrnoIsNoSignal) {
    RecordingActions actions;
    Waiter waiter(actions);
    Pipe input;
    [[maybe_unused]] const ssize_t n = write(input.ends[1], "k", 1);
    errno = EINTR;
    const Woken typed = waiter.Wait(WaitExits::Input(input.ends[0]).AndUntil(Clock::now() + 1s));
    EXPECT_TRUE(typed.input);
    EXPECT_FALSE(typed.signal);
    errno = EINTR;
    const Woken timed = waiter.Wait(WaitExits::Until(Clock::now() + 20ms));
    EXPECT_TRUE(timed.deadline);
    EXPECT_FALSE(timed.signal);
}

// A stop or a change of window that came before a write's wait (which acts
// on the ending signals only) ends it at once, so that the writer sees it,
// and stays pending for the next wait that acts on it.
TEST_F(WaiterTest, ASignalBeforeAWritesWaitEndsItAtOnceAndStaysPending) {
    RecordingActions actions;
    Waiter waiter(actions);
    FullPipe output;
    kill(getpid(), SIGWINCH);
    const Clock::time_point start = Clock::now();
    const Woken woken = waiter.Wait(WaitExits::Writable(output.ends[1]).AndUntil(start + 2s).EndingSignalsOnly());
    EXPECT_TRUE(woken.signal);
    EXPECT_LT(Clock::now() - start, 1s);
    EXPECT_TRUE(actions.log.empty());
    EXPECT_TRUE(waiter.Pending());
}

// A signal that another thread takes (its handler runs there) still wakes
// the wait, through the wake pipe: nothing interrupts this thread's sleep.
TEST_F(WaiterTest, ASignalTakenByAnotherThreadWakesTheWait) {
    RecordingActions actions;
    Waiter waiter(actions);
    std::thread other([] {
        std::this_thread::sleep_for(30ms);
        kill(getpid(), SIGWINCH);
    });
    sigset_t winch, before;
    sigemptyset(&winch);
    sigaddset(&winch, SIGWINCH);
    pthread_sigmask(SIG_BLOCK, &winch, &before);
    const Clock::time_point start = Clock::now();
    const Woken woken = waiter.Wait(WaitExits::Until(start + 3s));
    const Clock::duration waited = Clock::now() - start;
    other.join();
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    EXPECT_TRUE(woken.signal);
    EXPECT_FALSE(woken.deadline);
    EXPECT_LT(waited, 2s);
    EXPECT_EQ(actions.log, (std::vector<std::string>{"window"}));
}

// While a stop is acted on, a wait inside the action (the give-back's
// writes) acts on no stop or change of window of its own, nor says one is
// pending: the change of window is acted on once the stop is over.
TEST_F(WaiterTest, AWaitInsideAnActionLeavesTheOtherSignalsForAfter) {
    struct Nested final : SignalActions {
        std::vector<std::string> log;
        Waiter* waiter = nullptr;
        [[noreturn]] void EndBySignal(int sig) override {
            signals::Restore();
            signals::EndBySignal(sig);
        }
        bool CanSuspend() override { return true; }
        void Suspend() override {
            log.push_back("suspend");
            kill(getpid(), SIGWINCH);
            if (waiter->Pending()) log.push_back("pending inside");
            waiter->Wait(WaitExits::Until(Clock::now() + 20ms));
            log.push_back("suspended");
        }
        void LookAtWindow() override { log.push_back("window"); }
    } actions;
    Waiter waiter(actions);
    actions.waiter = &waiter;
    kill(getpid(), SIGTSTP);
    EXPECT_TRUE(waiter.Wait(WaitExits::Until(Clock::now() + 1s)).signal);
    EXPECT_EQ(actions.log, (std::vector<std::string>{"suspend", "suspended", "window"}));
    EXPECT_FALSE(waiter.Pending());
}

// While the terminal is given back, an ending signal ends no wait's sleep
// by ending the program: the wait returns, the give-back goes on to its
// end, and the program ends by the signal at the next wait after it.
TEST_F(WaiterTest, AnEndingSignalWhileGivingBackWaitsForTheGiveBackToEnd) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            signals::Install();
            RecordingActions actions;
            Waiter waiter(actions);
            {
                const Waiter::GivingBack giving_back(waiter);
                kill(getpid(), SIGTERM);
                const Woken woken = waiter.Wait(WaitExits::Until(Clock::now() + 5s));
                if (!woken.signal) std::_Exit(4);
                std::fputs("given back\n", stderr);
            }
            waiter.Wait(WaitExits::Until(Clock::now() + 5s));
            std::_Exit(3);  // the wait returned
        },
        testing::KilledBySignal(SIGTERM), "given back");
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
