#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

#include "console/pause_loop.h"

namespace sortdemo {
namespace {

using namespace std::chrono_literals;

// A host on a fake clock: each wait records its deadline and lets
// `during_wait` move the clock, press Esc or hold the program.  Esc ends a
// pause that wakes on it.
constexpr KeySet WakeOnEsc = KeySet().With(Key{Key::Escape, 0});

class FakeHost final : public PauseHost {
public:
    ConsoleTime now = 1000ms;
    ConsoleTime held{};
    bool escape = false;
    bool turn_due = false;
    int keys_taken = 0;
    std::vector<ConsoleTime> waits;  // the deadline of every wait
    std::function<void(FakeHost&, ConsoleTime deadline)> during_wait = [](FakeHost& h, ConsoleTime d) {
        h.now = std::max(h.now, d);
    };

    ConsoleTime Now() override { return now; }
    void TakeKeys() override { ++keys_taken; }
    bool Interrupted(const KeySet& wake_on) override { return escape && wake_on.Has(Key{Key::Escape, 0}); }
    bool TurnDue(ConsoleTime) override { return turn_due; }
    void WaitUntil(ConsoleTime deadline, const KeySet&) override {
        waits.push_back(deadline);
        turn_due = false;
        during_wait(*this, deadline);
    }
    ConsoleTime HeldFor(ConsoleTime) override { return held; }
};

TEST(PauseLoop, RunsToItsDeadlineChainedToTheLastOne) {
    FakeHost host;
    PauseLoop loop;
    EXPECT_EQ(loop.Pause(host, 10, WakeOnEsc), 0ms);
    host.now += 3ms;  // drawing between the pauses
    EXPECT_EQ(loop.Pause(host, 10, WakeOnEsc), 0ms);
    EXPECT_EQ(host.waits, (std::vector<ConsoleTime>{1010ms, 1020ms}));
    EXPECT_EQ(host.now, 1020ms);
}

// A wait woken early (a key, a signal) sleeps on to the same deadline; the
// time held meanwhile is added to it.
TEST(PauseLoop, AWakeGoesOnToTheDeadlineAndAHoldMovesIt) {
    FakeHost host;
    int wakes = 0;
    host.during_wait = [&wakes](FakeHost& h, ConsoleTime deadline) {
        if (++wakes == 1) {
            h.now += 2ms;  // woken by a key
        } else if (wakes == 2) {
            h.now += 500ms;  // Ctrl-Z, continued 495 ms later
            h.held += 495ms;
        } else {
            h.now = deadline;
        }
    };
    PauseLoop loop;
    EXPECT_EQ(loop.Pause(host, 10, WakeOnEsc), 0ms);
    EXPECT_EQ(host.waits, (std::vector<ConsoleTime>{1010ms, 1010ms, 1505ms}));
    EXPECT_EQ(host.now, 1505ms);

    // Cut short after a hold, it has left what the hold did not take.
    wakes = 1;
    host.during_wait = [](FakeHost& h, ConsoleTime) {
        h.now += 300ms;
        h.held += 297ms;
        h.escape = true;
    };
    EXPECT_EQ(loop.Pause(host, 10, WakeOnEsc), 7ms);
}

// A key it wakes on ends the pause at once, before it sleeps or when it
// wakes, and the pause says what was left of it; the next pause runs from
// then.  Any other key leaves it be.
TEST(PauseLoop, AKeyOfItsSetEndsItAndTheNextRunsFromThen) {
    FakeHost host;
    host.during_wait = [](FakeHost& h, ConsoleTime) {
        h.now += 4ms;
        h.escape = true;
    };
    PauseLoop loop;
    EXPECT_EQ(loop.Pause(host, 10, WakeOnEsc), 6ms);
    EXPECT_EQ(host.waits.size(), 1u);
    EXPECT_EQ(loop.Pause(host, 10, WakeOnEsc), 10ms) << "a key not yet taken still ends the next";
    EXPECT_EQ(host.waits.size(), 1u);
    host.escape = false;
    host.during_wait = [](FakeHost& h, ConsoleTime d) { h.now = std::max(h.now, d); };
    host.now += 100ms;
    EXPECT_EQ(loop.Pause(host, 10, WakeOnEsc), 0ms);
    EXPECT_EQ(host.waits.back(), 1114ms);
    host.escape = true;
    EXPECT_EQ(loop.Pause(host, 10, KeySet().With(Key{Key::Char, ' '})), 0ms);
    EXPECT_EQ(host.waits.back(), 1124ms);
}

// A host whose turn is due gets one even from a pause with nothing left to
// wait, and from a pause of 0; one that is not due gets none.
TEST(PauseLoop, AHostWhoseTurnIsDueGetsOneEvenPastTheDeadline) {
    FakeHost host;
    PauseLoop loop;
    EXPECT_EQ(loop.Pause(host, 0, WakeOnEsc), 0ms);
    EXPECT_TRUE(host.waits.empty());
    host.turn_due = true;
    EXPECT_EQ(loop.Pause(host, 0, WakeOnEsc), 0ms);
    EXPECT_EQ(host.waits, (std::vector<ConsoleTime>{1000ms}));

    EXPECT_EQ(loop.Pause(host, 5, WakeOnEsc), 0ms);
    host.now += 12ms;  // late: the next deadline, chained, has passed
    EXPECT_EQ(loop.Pause(host, 5, WakeOnEsc), 0ms);
    EXPECT_EQ(host.waits.size(), 2u) << "no turn when none is due";
    host.now += 7ms;
    host.turn_due = true;
    EXPECT_EQ(loop.Pause(host, 5, WakeOnEsc), 0ms);
    EXPECT_EQ(host.waits.size(), 3u);
    EXPECT_EQ(host.waits.back(), 1015ms) << "chained: 1005, 1010, 1015";
}

}  // namespace
}  // namespace sortdemo
