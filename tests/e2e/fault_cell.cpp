#include "tests/e2e/fault_cell.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <iostream>
#include <memory>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

#include "tests/e2e/demo_screen.h"
#include "tests/e2e/sound_environments.h"
#include "tests/support/pulse_server.h"
#include "tests/support/terminfo_entry.h"

namespace sortdemo::e2e {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const char* Name(State s) {
    switch (s) {
        case State::Probe: return "Probe";
        case State::PaddedEntry: return "PaddedEntry";
        case State::MenuPrompt: return "MenuPrompt";
        case State::DelayPrompt: return "DelayPrompt";
        case State::SoundPrompt: return "SoundPrompt";
        case State::RowPause: return "RowPause";
        case State::Tone: return "Tone";
        case State::TooSmall: return "TooSmall";
        case State::OutputStopped: return "OutputStopped";
        case State::DeviceOpening: return "DeviceOpening";
        case State::CompletionPrompt: return "CompletionPrompt";
        case State::Exit: return "Exit";
    }
    return "?";
}

const char* Name(Event e) {
    switch (e) {
        case Event::CtrlC: return "CtrlC";
        case Event::Sigterm: return "Sigterm";
        case Event::Sighup: return "Sighup";
        case Event::HangUp: return "HangUp";
        case Event::HangUpUnderNohup: return "HangUpUnderNohup";
        case Event::ResizeTooSmallAndBack: return "ResizeTooSmallAndBack";
        case Event::StopAndContinue: return "StopAndContinue";
        case Event::TtinAndContinue: return "TtinAndContinue";
        case Event::TtouAndContinue: return "TtouAndContinue";
        case Event::SoundServerStopped: return "SoundServerStopped";
    }
    return "?";
}

void PrintTo(const Cell& c, std::ostream* os) { *os << Name(c.state) << " x " << Name(c.event); }

namespace {

// --- What each event must do -------------------------------------------------------

bool Ends(Event e) {
    return e == Event::CtrlC || e == Event::Sigterm || e == Event::Sighup || e == Event::HangUp ||
           e == Event::HangUpUnderNohup;
}

// The stop signal an event sends, or 0.
int StopSignal(Event e) {
    switch (e) {
        case Event::StopAndContinue: return SIGTSTP;
        case Event::TtinAndContinue: return SIGTTIN;
        case Event::TtouAndContinue: return SIGTTOU;
        default: return 0;
    }
}

// How the program must end after an ending event: by the signal, or as at
// the end of its input when it never hears of the hang-up.
std::string EndingStatus(Event e) {
    switch (e) {
        case Event::CtrlC: return "killed by SIGINT";
        case Event::Sigterm: return "killed by SIGTERM";
        case Event::Sighup:
        case Event::HangUp: return "killed by SIGHUP";
        default: return "exited with 0";
    }
}

constexpr Millis Bound{2000};
// What leaving may take after the sound device's 2 s to close.
constexpr Millis CloseMargin{1000};
// A sort is held this long by stopped output before it goes on; the menu's
// time must show none of it.  The time is checked only there: that sort
// runs at delay 0 and ends in a few hundredths once output goes, while the
// sorts the other holds break into (a pause after each row, a tone for each
// exchange) take 10 s and more to their end, and are stopped with Esc.
constexpr Millis HeldFor{1500};
constexpr int RowPauseMs = 2;

// Which waits draw the message of a window too small while they wait: all
// but those that draw nothing (output stopped, leaving).
bool ShowsTooSmallMessage(State s) { return s != State::OutputStopped && s != State::Exit; }

// The waits whose output is stopped: nothing they write goes out until
// Ctrl-Q, and nobody reads what the terminal holds.
bool OutputHeld(State s) { return s == State::OutputStopped || s == State::Exit; }

// --- One cell ----------------------------------------------------------------------

class CellRun {
public:
    explicit CellRun(const Cell& cell) : cell_(cell) {}

    void Run() {
        Launch();
        if (testing::Test::HasFatalFailure()) return;
        if (cell_.event == Event::SoundServerStopped) OpenDeviceOnServer();
        if (testing::Test::HasFatalFailure()) return;
        Enter();
        if (testing::Test::HasFatalFailure()) return;
        if (Ends(cell_.event)) {
            EndsByTheEvent();
            return;
        }
        Apply();
        if (testing::Test::HasFatalFailure()) return;
        GoesOn();
        if (testing::Test::HasFatalFailure()) return;
        Finish();
    }

private:
    PtyTerminal& Term() { return demo_->term; }

    void Launch() {
        // The device that opens at the silent server does so by the
        // machine's own choice of driver, which finds that server first;
        // every other cell has the dummy driver, or the private server's.
        const bool silent_device = cell_.state == State::DeviceOpening && cell_.event != Event::SoundServerStopped;
        LaunchOptions options = silent_device ? DemoOptions(std::nullopt) : DemoOptions();
        Emulation emulation;
        // A terminal that does not answer keeps the probe waiting its whole
        // moment, and leaving waits a moment for the answer it owes.
        if (cell_.state == State::Probe) emulation.answers = false;
        options.keepRawLog = cell_.state == State::Probe || cell_.state == State::PaddedEntry;
        // Padding slept for would take 200 s for the cursor addresses alone.
        if (cell_.state == State::PaddedEntry) {
            entry_ = std::make_unique<pty::TerminfoEntry>("sortdemo-padded",
                                                         pty::PaddedXterm("sortdemo-padded", 50, 30000, false));
            ASSERT_TRUE(entry_->Made()) << entry_->Error();
            for (auto& entry : entry_->Environment()) options.env.push_back(std::move(entry));
        }
        options.jobControl = StopSignal(cell_.event) != 0;
        if (cell_.event == Event::HangUpUnderNohup) options.ignoredSignals = {SIGHUP};
        if (cell_.event == Event::SoundServerStopped) {
            server_ = std::make_unique<audio::PulseServer>(audio::ServerKind::PulseAudio);
            ASSERT_TRUE(server_->Up()) << server_->Error();
            for (auto& entry : ServerEnvironment(*server_)) options.env.push_back(std::move(entry));
        } else if (silent_device) {
            silent_ = std::make_unique<SilentServer>();
            ASSERT_TRUE(silent_->Up());
            for (auto& entry : silent_->Environment()) options.env.push_back(std::move(entry));
        }
        demo_ = std::make_unique<Demo>(options, emulation);
    }

    // The server column: the device opens on the private server before the
    // state is entered, and stays open; sound stays on only for the tone.
    void OpenDeviceOnServer() {
        if (cell_.state == State::DeviceOpening) return;  // the server stops before the device opens
        ASSERT_TRUE(RowReads(Term(), 16, MenuPrompt));
        ASSERT_TRUE(TurnSoundOn(Term()));
        ASSERT_EQ(Term().RowText(18), "") << "the private server is no device";
        if (cell_.state == State::Tone) return;
        Term().Send("8\r");
        ASSERT_TRUE(RowReads(Term(), 17, SoundPrompt));
        Term().Send("n\r");
        ASSERT_TRUE(RowReads(Term(), 12, MenuRows()[11]));
        ASSERT_TRUE(RowReads(Term(), 16, MenuPrompt));
    }

    void StartSortAt(int delay) { ASSERT_TRUE(StartSort(Term(), delay)); }

    // Brings the program into the cell's wait.
    void Enter() {
        PtyTerminal& t = Term();
        switch (cell_.state) {
            case State::Probe:
                // The program asks as soon as it has the terminal, and waits
                // 200 ms for an answer; the event comes once it has asked,
                // however long its start took (a sanitizer's, a busy
                // machine's).
                ASSERT_TRUE(t.WaitFor([&t] { return t.RawLog().find("\x1b[6n") != std::string::npos; }, Bound));
                break;
            case State::PaddedEntry: {
                // The probe's second question answered, the start loads the
                // codes it draws with.
                const auto asked_twice = [&t] {
                    const std::size_t first = t.RawLog().find("\x1b[?6n");
                    return first != std::string::npos && t.RawLog().find("\x1b[?6n", first + 1) != std::string::npos;
                };
                ASSERT_TRUE(t.WaitFor(asked_twice, Bound));
                Wait(t, 100ms);
                break;
            }
            case State::MenuPrompt: ASSERT_TRUE(RowReads(t, 16, MenuPrompt)); break;
            case State::DelayPrompt:
                ASSERT_TRUE(RowReads(t, 16, MenuPrompt));
                t.Send("10\r");
                ASSERT_TRUE(RowReads(t, 17, DelayPrompt));
                break;
            case State::SoundPrompt:
                ASSERT_TRUE(RowReads(t, 16, MenuPrompt));
                t.Send("8\r");
                ASSERT_TRUE(RowReads(t, 17, SoundPrompt));
                break;
            case State::RowPause:
                StartSortAt(RowPauseMs);
                Wait(t, 100ms);
                break;
            case State::Tone:
                if (cell_.event != Event::SoundServerStopped) {
                    ASSERT_TRUE(RowReads(t, 16, MenuPrompt));
                    ASSERT_TRUE(TurnSoundOn(t));
                }
                StartSortAt(0);
                Wait(t, 200ms);
                break;
            case State::TooSmall:
                StartSortAt(RowPauseMs);
                t.Resize(60, 30);
                ASSERT_TRUE(ShowsTooSmall(t, 60, 30));
                break;
            case State::OutputStopped:
                ASSERT_TRUE(RowReads(t, 16, MenuPrompt));
                // Ctrl-S comes with the choice, so the sort's first write
                // already waits; and nothing is read until the sort may go
                // on, so that output Ctrl-C lets go finds no room either.
                held_ = Clock::now();
                t.Send("1\r\x13");
                std::this_thread::sleep_for(300ms);
                break;
            case State::DeviceOpening:
                ASSERT_TRUE(RowReads(t, 16, MenuPrompt));
                t.Send("8\r");
                ASSERT_TRUE(RowReads(t, 17, SoundPrompt));
                if (cell_.event == Event::SoundServerStopped) break;  // Apply answers
                asked_ = Clock::now();
                t.Send("y\r");
                Wait(t, 500ms);
                break;
            case State::CompletionPrompt:
                ASSERT_TRUE(RowReads(t, 16, MenuPrompt));
                t.Send("1\r");
                ASSERT_TRUE(SortCompleted(t));
                break;
            case State::Exit:
                // Leaving waits on nothing else for long: with Ctrl-S after
                // the 0 its last writes wait for output to go again.
                ASSERT_TRUE(RowReads(t, 16, MenuPrompt));
                t.Send("0\r\x13");
                std::this_thread::sleep_for(300ms);
                break;
        }
    }

    // --- Ending events ---

    void EndsByTheEvent() {
        PtyTerminal& t = Term();
        const bool hangs_up = cell_.event == Event::HangUp || cell_.event == Event::HangUpUnderNohup;
        switch (cell_.event) {
            case Event::CtrlC: t.Send("\x03"); break;
            case Event::Sigterm: t.Signal(SIGTERM); break;
            case Event::Sighup: t.Signal(SIGHUP); break;
            default: t.CloseMaster(); break;
        }
        // Stopped output stays unread, as a stalled link's would.
        const std::optional<int> status =
            OutputHeld(cell_.state) || hangs_up ? t.WaitForExitUnread(Bound) : t.WaitForExit(Bound);
        const std::string ends = DescribeWaitStatus(status);
        std::string expected = EndingStatus(cell_.event);
        // Ctrl-C lets output go again (the terminal does so for every key
        // that makes a signal): leaving may then be over before the signal
        // is acted on, and end as it would have.
        if (cell_.state == State::Exit && cell_.event == Event::CtrlC && ends == "exited with 0") expected = ends;
        EXPECT_EQ(ends, expected) << "within " << Bound.count() << " ms of the event; the screen:\n"
                                  << t.ScreenText();
        if (!status) return;
        if (cell_.state == State::Probe && !hangs_up) {
            EXPECT_EQ(t.RawLog().find("Sort Method"), std::string::npos) << "the menu was drawn";
        }
        if (hangs_up) {
            // Nothing written after the hang-up reaches a screen; the modes,
            // where they can still be read, are as found.
            try {
                EXPECT_EQ(DiffModes(demo_->before, t.SlaveModes()), "");
            } catch (const std::runtime_error& e) {
                std::cout << "not checked after the hang-up: the terminal modes (" << e.what() << ")\n";
            }
            return;
        }
        // Output goes again: what the terminal shows is what was given back.
        if (OutputHeld(cell_.state)) t.Send("\x11");
        t.WaitForExit();
        EXPECT_TRUE(TerminalGivenBack(*demo_));
    }

    // --- Events the program goes on after ---

    void Apply() {
        PtyTerminal& t = Term();
        switch (cell_.event) {
            case Event::ResizeTooSmallAndBack: {
                // In the message already, another size too small, then the first.
                const bool again = cell_.state == State::TooSmall;
                const int cols = again ? 70 : 60, rows = again ? 40 : 30;
                t.Resize(cols, rows);
                if (ShowsTooSmallMessage(cell_.state)) {
                    // The device's opening finishes first, within its 2 s.
                    const Millis wait = cell_.state == State::DeviceOpening ? Bound + Bound : Bound;
                    ASSERT_TRUE(Eventually(
                        t, [&] { return RowsRead(t, 1, TooSmallRows(cols, rows)); }, "the message of a window too small",
                        wait));
                } else {
                    std::this_thread::sleep_for(300ms);
                }
                if (again)
                    t.Resize(60, 30);
                else
                    t.Resize(80, 50);
                break;
            }
            case Event::StopAndContinue:
            case Event::TtinAndContinue:
            case Event::TtouAndContinue: {
                const int sig = StopSignal(cell_.event);
                t.Signal(sig);
                const bool stopped = t.WaitForStop(cell_.state == State::DeviceOpening ? Bound + Bound : Bound);
                ASSERT_TRUE(stopped) << DescribeWaitStatus(t.Status()) << "\n" << t.ScreenText();
                // Stopped by that signal, so that the shell says why.
                EXPECT_EQ(DescribeWaitStatus(t.Status()), DescribeWaitStatus((sig << 8) | 0x7f));
                // Stopped, the terminal is the shell's, as found; with its
                // output stopped only the modes can show it.
                if (OutputHeld(cell_.state))
                    EXPECT_EQ(DiffModes(demo_->before, t.SlaveModes()), "");
                else
                    EXPECT_TRUE(TerminalGivenBack(*demo_));
                t.Continue();
                break;
            }
            case Event::SoundServerStopped:
                server_->Freeze();
                if (cell_.state == State::DeviceOpening) {
                    asked_ = Clock::now();
                    t.Send("y\r");
                }
                Wait(t, 500ms);
                break;
            default: break;
        }
    }

    // The wait comes back as it was and goes on.
    void GoesOn() {
        PtyTerminal& t = Term();
        switch (cell_.state) {
            case State::Probe:
            case State::PaddedEntry:
            case State::MenuPrompt:
                ASSERT_TRUE(RowReads(t, 16, MenuPrompt, Bound));
                EXPECT_TRUE(RowsRead(t, 1, MenuRows()));
                break;
            case State::DelayPrompt:
            case State::SoundPrompt:
                ASSERT_TRUE(RowReads(t, 17, cell_.state == State::DelayPrompt ? DelayPrompt : SoundPrompt, Bound));
                EXPECT_EQ(t.CursorRow(), 17);
                break;
            case State::TooSmall:
                ASSERT_TRUE(ShowsTooSmall(t, 60, 30));
                t.Resize(80, 50);
                [[fallthrough]];
            case State::RowPause:
            case State::Tone: {
                // The whole chart at once: had only the cells that changed
                // been sent, rows no exchange touched would still be blank.
                ASSERT_TRUE(ChartOfSetShown(t, SeedCharts(KnownSeed, 1)[0], 500ms));
                const Chart back = *ReadChart(t);
                EXPECT_EQ(FirstNonEmptyRow(t, ChartRows + 1, 50), 0) << t.ScreenText();
                ASSERT_TRUE(Eventually(
                    t, [&] { return ReadChart(t) && *ReadChart(t) != back; }, "the sort to go on", Bound));
                break;
            }
            case State::OutputStopped:
                std::this_thread::sleep_until(held_ + HeldFor);
                t.Send("\x11");
                released_ = Clock::now();
                ASSERT_TRUE(RowReads(t, DoneRow, Done, Bound + Bound));
                break;
            case State::DeviceOpening:
                ASSERT_TRUE(RowReads(t, 18, NoToneDevice, Bound + Bound));
                EXPECT_LT(Clock::now() - asked_, Bound + 1s) << "the device's opening took longer than its bound";
                EXPECT_TRUE(RowReads(t, 12, MenuRows("TRUE")[11]));
                break;
            case State::CompletionPrompt: ASSERT_TRUE(RowReads(t, DoneRow, Done, Bound)); break;
            case State::Exit: t.Send("\x11"); break;
        }
    }

    // Leaves the wait the ordinary way, and the program by 0 at the menu.
    void Finish() {
        PtyTerminal& t = Term();
        switch (cell_.state) {
            case State::DelayPrompt:
                t.Send("5\r");
                ASSERT_TRUE(RowReads(t, 14, DelayRow(5)));
                break;
            case State::SoundPrompt: t.Send("n\r"); break;
            case State::RowPause:
            case State::Tone:
            case State::TooSmall: t.Send("\x1b"); break;
            case State::OutputStopped: {
                t.Send("\r");
                ASSERT_TRUE(RowReads(t, 16, MenuPrompt));
                std::smatch time;
                const std::string row = t.RowText(8);
                ASSERT_TRUE(std::regex_match(row, time, std::regex(BubbleTimed))) << row;
                // A sort at delay 0 takes a few hundredths; the hold was far longer.
                const double held = std::chrono::duration<double>(released_ - held_).count();
                EXPECT_LT(std::stod(time[1]), held / 2) << "held for " << held << " s, and the time counts it";
                break;
            }
            case State::CompletionPrompt:
                t.Send("\r");
                ASSERT_TRUE(RowReads(t, 16, MenuPrompt));
                EXPECT_TRUE(std::regex_match(t.RowText(8), std::regex(BubbleTimed))) << t.RowText(8);
                break;
            default: break;
        }
        if (cell_.state != State::Exit) {
            ASSERT_TRUE(QuitAtMenu(t));
        }
        // A device open on a stopped server has its own 2 s to close.
        const Millis leaving = cell_.event == Event::SoundServerStopped ? Bound + CloseMargin : Bound;
        EXPECT_EQ(DescribeWaitStatus(t.WaitForExit(leaving)), "exited with 0")
            << "within " << leaving.count() << " ms of leaving; the screen:\n"
            << t.ScreenText();
        EXPECT_TRUE(TerminalGivenBack(*demo_));
    }

    Cell cell_;
    std::unique_ptr<audio::PulseServer> server_;
    std::unique_ptr<SilentServer> silent_;
    std::unique_ptr<pty::TerminfoEntry> entry_;
    std::unique_ptr<Demo> demo_;
    Clock::time_point held_, released_;  // stopped output
    Clock::time_point asked_;       // sound turned on, for the device opening
};

}  // namespace

void RunCell(const Cell& cell) {
    if (cell.event == Event::SoundServerStopped && !audio::PulseServer::Installed(audio::ServerKind::PulseAudio))
        GTEST_SKIP() << "PulseAudio is not installed (scripts/ensure-deps.sh test)";
    CellRun(cell).Run();
}

}  // namespace sortdemo::e2e
