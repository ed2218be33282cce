// The built program's tones while it is held mid-sort, as a private sound
// server's sink played them: stopped by Ctrl-Z, stopped from
// outside (SIGSTOP), shown the message of a window too small, or with its
// output stopped (Ctrl-S) and the window resized; on PulseAudio and on
// PipeWire.  Held,
// the tone stops at once and nothing sounds; the time held is part of no
// tone; afterwards the tones have their normal lengths and spacing.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "tests/e2e/demo_screen.h"
#include "tests/e2e/sound_environments.h"
#include "tests/support/pulse_server.h"
#include "tests/support/tone_analysis.h"

namespace sortdemo::e2e {
namespace {

using namespace std::chrono_literals;
using audio::Clock;

// A tone is 60 ms, its 2 ms ramps included; on a busy machine it can be
// longer or shorter by a late wake-up.
using audio::LateWakeMs;
constexpr double LongestToneMs = 60.0 + LateWakeMs;

struct HoldCase {
    std::string name;
    bool job_control = false;
    std::function<void(Demo&)> hold;
    std::function<void(Demo&)> release;
    // How long after the hold a tone may still sound, and how long the one
    // on at the hold may be: a write that waits holds the program only once
    // it has waited longer than a slow terminal makes it (20 ms), so the
    // tone on then may run over by that much, and it may be the next one.
    double settles_ms = 60.0;
    double longest_at_hold_ms = LongestToneMs;
};

void PrintTo(const HoldCase& c, std::ostream* os) { *os << c.name; }

double MsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// When a tone began and ended, in ms from the hold, and its length.
struct Played {
    double begin, end, ms;
};

// The tones from just before the hold to just after the program goes on.
bool NearHold(const Played& p, double held_ms) { return p.end >= -10.0 && p.begin <= held_ms + 150.0; }

// What a busy machine did to the tones away from the hold, or "" if
// nothing: the program woke late once, so a tone ran long and the next was
// as much shorter, the one after on time again; or a tone was cut into
// parts by silences of up to 20 ms, the parts as long as one tone in all
// (the sound server ran dry, once or again and again, or the program was
// held for a moment by a terminal slow to read).
std::string BusyMachine(const std::vector<Played>& played, double held_ms) {
    char what[120];
    for (std::size_t i = 1; i + 1 < played.size(); ++i) {
        if (NearHold(played[i - 1], held_ms) || NearHold(played[i], held_ms) || NearHold(played[i + 1], held_ms))
            continue;
        const double late = played[i].begin - played[i - 1].begin - 60.0;
        if (late > LateWakeMs && std::abs(played[i + 1].begin - played[i - 1].begin - 120.0) <= LateWakeMs) {
            std::snprintf(what, sizeof what, "the program woke %.1f ms late at %.1f ms and caught up", late,
                          played[i].begin);
            return what;
        }
        // The parts from i - 1 on, each some ms of silence after the one
        // before, as long as they are no longer than a tone in all.
        double parts_ms = played[i - 1].ms;
        std::size_t last = i - 1;
        for (std::size_t next = i; next < played.size() && !NearHold(played[next], held_ms); ++next) {
            const double gap = played[next].begin - played[last].end;
            if (gap <= 1.0 || gap >= 2 * LateWakeMs || parts_ms + played[next].ms > 60.0 + LateWakeMs) break;
            parts_ms += played[next].ms;
            last = next;
        }
        if (last > i - 1 && std::abs(parts_ms - 60.0) <= LateWakeMs) {
            std::snprintf(what, sizeof what, "silences of a few ms from %.1f ms cut a tone in %zu", played[i - 1].end,
                          last - i + 2);
            return what;
        }
    }
    return "";
}

// Runs that a busy machine spoiled are run again, this many in all.
constexpr int BusyAttempts = 5;

const std::vector<HoldCase> Cases = {
    {"CtrlZ", true,
     [](Demo& s) {
         s.term.Send("\x1a");
         ASSERT_TRUE(s.term.WaitForStop()) << s.term.ScreenText();
     },
     [](Demo& s) { s.term.Continue(); }},
    {"StopFromOutside", false, [](Demo& s) { s.term.Signal(SIGSTOP); }, [](Demo& s) { s.term.Signal(SIGCONT); }},
    {"WindowTooSmall", false,
     [](Demo& s) {
         s.term.Resize(60, 30);
         ASSERT_TRUE(ShowsTooSmall(s.term, 60, 30));
         // Keys typed at the message are dropped: this Esc does not stop
         // the sort once the window is large again.
         s.term.Send("\x1b");
     },
     [](Demo& s) { s.term.Resize(80, 50); }},
    {"OutputStopped", false,
     [](Demo& s) {
         s.term.Send("\x13");
         s.term.Resize(90, 50);  // a repaint that cannot go out
     },
     [](Demo& s) {
         s.term.Send("\x11");
         s.term.Resize(80, 50);
     },
     110.0, LongestToneMs + 20.0},
};

using audio::ServerKind;

class ToneHold : public testing::TestWithParam<std::tuple<HoldCase, ServerKind>> {};

TEST_P(ToneHold, NoToneSoundsWhileHeldAndTheTonesGoOnAsBefore) {
    const auto& [c, kind] = GetParam();
    if (!audio::PulseServer::Installed(kind))
        GTEST_SKIP() << audio::Name(kind) << " is not installed (scripts/ensure-deps.sh test)";
    audio::PulseServer server(kind);
    ASSERT_TRUE(server.Up()) << server.Error();
    LaunchOptions options = DemoOptions(std::nullopt);
    for (auto& entry : ServerEnvironment(server)) options.env.push_back(std::move(entry));
    options.jobControl = c.job_control;

    // What the sink played from the start of a sort to its stop by Esc,
    // held once on the way, with each tone's begin and end in ms from the
    // hold. A run the sink did not play steadily is run again, and so is one
    // that a busy machine spoiled away from the hold: the lengths and spacing
    // checked below would fail on the machine's account, not the program's.
    audio::SinkRecording r;
    Clock::time_point held, released;
    std::vector<Played> played;
    for (int attempt = 1, unsteady = 0; attempt <= BusyAttempts && unsteady < audio::SinkAttempts; ++attempt) {
        Demo s(options);
        ASSERT_TRUE(RowReads(s.term, 16, MenuPrompt));
        ASSERT_TRUE(TurnSoundOn(s.term));
        EXPECT_EQ(s.term.RowText(18), "") << "the private server is a device";
        const Clock::time_point from = Clock::now();
        s.term.Send("1\r");
        ASSERT_TRUE(ChartShown(s.term));
        Wait(s.term, 700ms);

        held = Clock::now();
        c.hold(s);
        if (HasFatalFailure()) return;
        Wait(s.term, 1000ms);
        released = Clock::now();
        c.release(s);
        ASSERT_TRUE(ChartShown(s.term, 1000ms));
        Wait(s.term, 800ms);
        EXPECT_NE(s.term.RowText(DoneRow), Done) << "the sort ended: pick bars with more exchanges";
        s.term.Send("\x1b");
        ASSERT_TRUE(RowReads(s.term, 16, MenuPrompt));
        const Clock::time_point to = Clock::now();
        ASSERT_TRUE(QuitAtMenu(s.term));
        EXPECT_EQ(DescribeWaitStatus(s.term.WaitForExit(5s)), "exited with 0");
        r = server.Sink().Between(from, to);
        if (!r.Steady()) {
            if (++unsteady < audio::SinkAttempts) audio::ReportUnsteady(kind, r, "the program runs again");
            continue;
        }
        played.clear();
        for (const audio::Span& t : audio::FindTones(r.samples))
            played.push_back({MsBetween(held, r.TimeOf(static_cast<double>(t.first))),
                              MsBetween(held, r.TimeOf(static_cast<double>(t.last + 1))),
                              r.Ms(static_cast<double>(t.Length()))});
        const std::string busy = BusyMachine(played, MsBetween(held, released));
        if (busy.empty()) break;
        std::printf("%s: %s (a busy machine)%s\n", audio::Name(kind), busy.c_str(),
                    attempt < BusyAttempts ? "; the program runs again" : "");
        std::fflush(stdout);
    }
    ASSERT_FALSE(r.samples.empty());
    ASSERT_TRUE(r.Steady()) << "the sink dropped samples every time (" << r.spread_ms
                            << " ms): the measurement cannot be trusted";
    ASSERT_GE(played.size(), 10u);

    const double held_ms = MsBetween(held, released);
    std::string listing;
    for (const Played& p : played) {
        char line[100];
        std::snprintf(line, sizeof line, "%9.1f to %9.1f ms: %6.2f ms\n", p.begin, p.end, p.ms);
        listing += line;
    }
    SCOPED_TRACE("held from 0 to " + std::to_string(held_ms) + " ms; the tones:\n" + listing);

    const auto near_hold = [&](const Played& p) { return NearHold(p, held_ms); };
    int after = 0;
    for (std::size_t i = 0; i < played.size(); ++i) {
        const Played& p = played[i];
        EXPECT_LE(p.ms, near_hold(p) ? c.longest_at_hold_ms : LongestToneMs) << "tone " << i + 1;
        // The hold acts within a few ms, and the sound server plays some
        // 25 ms behind: nothing sounds from then until the program goes on.
        EXPECT_FALSE(p.end > c.settles_ms && p.begin < held_ms) << "tone " << i + 1 << " sounds while held";
        // Apart from the first and last around the hold and the one cut by
        // Esc, every tone is whole, and starts a tone's length after the
        // one before: none comes late, none runs into the next.
        const bool whole = i > 0 && i + 1 < played.size() && !near_hold(p) && !near_hold(played[i - 1]);
        if (!whole) continue;
        if (p.begin > held_ms) ++after;
        EXPECT_NEAR(p.ms, 60.0, LateWakeMs) << "tone " << i + 1;
        EXPECT_NEAR(p.begin - played[i - 1].begin, 60.0, LateWakeMs) << "tone " << i + 1;
    }
    EXPECT_GE(after, 5) << "the sort went on after the hold";
    std::printf("%s: %zu tones, %d whole ones after a hold of %.0f ms\n", audio::Name(kind), played.size(), after,
                held_ms);
}

INSTANTIATE_TEST_SUITE_P(Tones, ToneHold,
                         testing::Combine(testing::ValuesIn(Cases),
                                          testing::Values(ServerKind::PulseAudio, ServerKind::PipeWire)),
                         [](const testing::TestParamInfo<std::tuple<HoldCase, ServerKind>>& row) {
                             return std::get<0>(row.param).name + "On" + audio::Name(std::get<1>(row.param));
                         });

}  // namespace
}  // namespace sortdemo::e2e
