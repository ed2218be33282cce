// The built program under faults, one table row each: a signal at every kind
// of wait, Ctrl-\ and the signals of a crash, a stop and continue, a window
// too small, a hang-up, SIGHUP ignored from the start (nohup), sound without
// an audio device, random keys at every prompt and rejected numbers.  Every
// row ends with the same checks: the exit status its cause calls for, the
// normal screen, a visible cursor and the terminal modes as they were found.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <random>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/e2e/demo_screen.h"

namespace sortdemo::e2e {
namespace {

using namespace std::chrono_literals;

// --- The table -----------------------------------------------------------------

struct FaultCase {
    std::string name;
    std::function<void(Demo&)> script;
    std::string expected_status;  // as DescribeWaitStatus puts it
    bool job_control = false;
    std::optional<std::string> audio_driver = "dummy";  // std::nullopt: the machine's default
    // The terminal hangs up: what the program writes on its way out reaches
    // no screen, and the slave's modes may no longer be readable.
    bool hangs_up = false;
    std::vector<int> ignored_signals = {};  // as the program finds them at its start
    bool no_sound_device = false;  // in an environment where no driver finds one
    std::vector<std::pair<std::string, std::optional<std::string>>> env = {};  // more of the program's environment
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

// --- Signals at every kind of wait ---------------------------------------------

void CtrlCAtMenu(Demo& s) {
    ASSERT_TRUE(RowReads(s.term, 16, MenuPrompt));
    s.term.Send("\x03");
}

void CtrlCAtSoundPrompt(Demo& s) {
    ASSERT_TRUE(RowReads(s.term, 16, MenuPrompt));
    s.term.Send("8\r");
    ASSERT_TRUE(RowReads(s.term, 17, SoundPrompt));
    s.term.Send("\x03");
}

void CtrlCAtDelayPrompt(Demo& s) {
    ASSERT_TRUE(RowReads(s.term, 16, MenuPrompt));
    s.term.Send("10\r");
    ASSERT_TRUE(RowReads(s.term, 17, DelayPrompt));
    s.term.Send("\x03");
}

void CtrlCAtCompletionPrompt(Demo& s) {
    ASSERT_TRUE(RowReads(s.term, 16, MenuPrompt));
    s.term.Send("1\r");
    ASSERT_TRUE(SortCompleted(s.term));
    s.term.Send("\x03");
}

// At 20 ms a row the sort runs for minutes, so these land in its middle.
void CtrlCMidSort(Demo& s) {
    ASSERT_TRUE(StartSort(s.term, 20));
    s.term.Send("\x03");
}

// Ctrl-\ at the keyboard, as a user quits with a core dump.
void CtrlBackslashMidSort(Demo& s) {
    ASSERT_TRUE(StartSort(s.term, 20));
    s.term.Send("\x1c");
}

// A signal from outside: an ending one, or one of those a crash raises.
std::function<void(Demo&)> SignalMidSort(int sig) {
    return [sig](Demo& s) {
        ASSERT_TRUE(StartSort(s.term, 20));
        s.term.Signal(sig);
    };
}

void HangUpMidSort(Demo& s) {
    ASSERT_TRUE(StartSort(s.term, 20));
    s.term.CloseMaster();
}

// Whether the process ignores `sig`, as the kernel tells in its status.
bool Ignores(pid_t pid, int sig) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigIgn:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (sig - 1) & 1) != 0;
    throw std::runtime_error("no SigIgn in /proc/" + std::to_string(pid) + "/status");
}

// Started with SIGHUP ignored, as under nohup: it stays ignored while the
// program has the screen, a SIGHUP mid-sort changes nothing, and the
// program leaves as usual.
void SighupIgnoredMidSort(Demo& s) {
    ASSERT_TRUE(StartSort(s.term, 1));
    EXPECT_TRUE(Ignores(s.term.Pid(), SIGHUP));
    s.term.Signal(SIGHUP);
    const std::size_t before = s.term.BytesReceived();
    EXPECT_EQ(DescribeWaitStatus(s.term.WaitForExit(300ms)), "still running");
    EXPECT_GT(s.term.BytesReceived(), before) << "the sort stopped drawing";
    s.term.Send("\x1b");
    ASSERT_TRUE(RowReads(s.term, 16, MenuPrompt));
    EXPECT_TRUE(Ignores(s.term.Pid(), SIGHUP));
    ASSERT_TRUE(QuitAtMenu(s.term));
}

// --- Stop and continue, a window too small ------------------------------------------

// Runs a Bubble Sort at 1 ms a row, breaks into it with `interrupt`, lets it
// go on with `resume`, and checks that the whole chart is back at once and
// the sort runs on to its end.  A drawing takes 45 ms at that delay, so the
// sort is still going when the interruption comes and ends well within the
// time allowed.
void SortComesBack(Demo& s, const std::function<void()>& interrupt, const std::function<void()>& resume) {
    ASSERT_TRUE(StartSort(s.term, 1));
    const Chart before = *ReadChart(s.term);
    interrupt();
    if (testing::Test::HasFatalFailure()) return;
    resume();
    // Had only the changed cells been sent, the rows that no exchange
    // touched within this short time would still be blank.
    ASSERT_TRUE(ChartShown(s.term, 500ms));
    const Chart after = *ReadChart(s.term);
    EXPECT_TRUE(s.term.IsAltScreen());
    EXPECT_EQ(FirstNonEmptyRow(s.term, ChartRows + 1, 50), 0) << s.term.ScreenText();

    ASSERT_TRUE(SortCompleted(s.term));
    const auto sorted = ReadChart(s.term);
    ASSERT_TRUE(sorted) << s.term.ScreenText();
    EXPECT_TRUE(SortedByLength(*sorted)) << s.term.ScreenText();
    EXPECT_TRUE(ShowsBarsOf(*sorted, before));
    EXPECT_TRUE(ShowsBarsOf(*sorted, after));
    s.term.Send("\r");
    ASSERT_TRUE(RowReads(s.term, 16, MenuPrompt));
    EXPECT_TRUE(std::regex_match(s.term.RowText(8), std::regex(BubbleTimed))) << s.term.RowText(8);
    ASSERT_TRUE(QuitAtMenu(s.term));
}

void CtrlZMidSortThenContinue(Demo& s) {
    SortComesBack(
        s,
        [&] {
            s.term.Send("\x1a");
            ASSERT_TRUE(s.term.WaitForStop()) << DescribeWaitStatus(s.term.WaitForExit(0ms)) << "\n"
                                              << s.term.ScreenText();
            // Stopped: the terminal is the shell's again, as the program found it.
            EXPECT_TRUE(TerminalGivenBack(s));
            EXPECT_EQ(s.term.ScreenText(), "") << "the normal screen should hold what it held before";
        },
        [&] { s.term.Continue(); });
}

void ResizeAtMenu(Demo& s) {
    ASSERT_TRUE(RowReads(s.term, 16, MenuPrompt));
    // A key typed before the window shrinks is still in the line afterwards.
    s.term.Send("8");
    ASSERT_TRUE(RowReads(s.term, 16, MenuPrompt + " 8"));
    std::vector<std::string> menu = MenuRows();
    menu.back() += " 8";
    struct Size {
        int cols, rows;
    };
    for (const Size small : {Size{60, 30}, Size{79, 50}, Size{80, 49}}) {
        SCOPED_TRACE(std::to_string(small.cols) + "x" + std::to_string(small.rows));
        s.term.Resize(small.cols, small.rows);
        ASSERT_TRUE(ShowsTooSmall(s.term, small.cols, small.rows));

        s.term.Resize(80, 50);
        ASSERT_TRUE(RowReads(s.term, 1, menu[0]));
        ASSERT_TRUE(RowReads(s.term, 16, menu[15]));
        EXPECT_TRUE(RowsRead(s.term, 1, menu));
        EXPECT_EQ(FirstNonEmptyRow(s.term, 17, 50), 0) << s.term.ScreenText();
        EXPECT_TRUE(s.term.IsCursorVisible());
        EXPECT_EQ(s.term.CursorRow(), 16);
        EXPECT_EQ(s.term.CursorColumn(), MenuInputColumn + 1);
    }
    s.term.Send("\r");
    ASSERT_TRUE(RowReads(s.term, 17, SoundPrompt));
    s.term.Send("n\r");
    ASSERT_TRUE(QuitAtMenu(s.term));
}

void ResizeMidSort(Demo& s) {
    SortComesBack(
        s,
        [&] {
            s.term.Resize(60, 30);
            ASSERT_TRUE(ShowsTooSmall(s.term, 60, 30));
            // The sort waits while the window is too small: nothing more is drawn.
            s.term.WaitFor([] { return false; }, 300ms);
            EXPECT_TRUE(ShowsTooSmall(s.term, 60, 30));
        },
        [&] { s.term.Resize(80, 50); });
}

// Held at the message, the program still ends at Ctrl-C, though it drops
// every other key.
void CtrlCAtTooSmallMessage(Demo& s) {
    ASSERT_TRUE(StartSort(s.term, 1));
    s.term.Resize(60, 30);
    ASSERT_TRUE(ShowsTooSmall(s.term, 60, 30));
    s.term.Send("0\r\x03");
}

// --- Sound without an audio device ---------------------------------------------------

// Sound turned on without a device: said at once, below the prompt, until
// the next choice is typed.
AssertionResult NoDeviceNoticeShown(Demo& s) {
    if (auto ok = RowReads(s.term, 16, MenuPrompt); !ok) return ok;
    if (auto ok = TurnSoundOn(s.term); !ok) return ok;
    if (auto ok = RowReads(s.term, 18, NoToneDevice); !ok) return ok;
    if (s.term.CursorRow() != 16) return AssertionFailure() << "the cursor left the prompt for row " << s.term.CursorRow();
    return AssertionSuccess();
}

// With sound on every exchange pauses 60 ms for its tone, device or not.  The
// chart stays on the screen during each of those pauses, so the first
// complete chart seen is the set before any exchange (a later one, if the
// test were slow to look, only makes the bound below weaker), and its
// inversions are the number of exchanges the sort makes.
void SoundWithoutDevice(Demo& s) {
    ASSERT_TRUE(NoDeviceNoticeShown(s));
    s.term.Send("1\r");

    std::optional<Chart> first;
    std::string stray;  // the first screen with text where the program writes none
    ASSERT_TRUE(s.term.WaitFor(
        [&] {
            if (!first) first = ReadChart(s.term);
            if (first && stray.empty()) {
                const bool done = s.term.RowText(DoneRow) == Done;
                for (int row = ChartRows + 1; row <= 50; ++row)
                    if (!(done && row == DoneRow) && !s.term.RowText(row).empty()) stray = s.term.ScreenText();
            }
            return s.term.RowText(DoneRow) == Done;
        },
        SortTimeout))
        << s.term.ScreenText();
    ASSERT_TRUE(first) << "no complete chart was seen";
    EXPECT_EQ(stray, "");
    const auto last = ReadChart(s.term);
    ASSERT_TRUE(last) << "rows 1..45 hold something other than bars:\n" << s.term.ScreenText();
    EXPECT_TRUE(SortedByLength(*last));
    // Should the first look have come late, it caught a drawing half way.
    EXPECT_TRUE(ShowsBarsOf(*last, *first));
    EXPECT_EQ(FirstNonEmptyRow(s.term, ChartRows + 1, ChartRows + 1), 0);
    EXPECT_EQ(FirstNonEmptyRow(s.term, DoneRow + 1, 50), 0);
    const int exchanges = Inversions(*first);
    ASSERT_GT(exchanges, 0) << "the chart seen first was already sorted";

    s.term.Send("\r");
    ASSERT_TRUE(RowReads(s.term, 16, MenuPrompt));
    EXPECT_EQ(s.term.RowText(18), "") << "the notice was for the menu after the sound prompt only";
    std::smatch m;
    const std::string row8 = s.term.RowText(8);
    ASSERT_TRUE(std::regex_match(row8, m, std::regex(BubbleTimed))) << row8;
    const double seconds = std::stod(m[1]);
    // The clock is read in hundredths at both ends.
    EXPECT_GE(seconds, 0.060 * exchanges - 0.01) << exchanges << " exchanges";
    std::cout << exchanges << " exchanges took " << seconds << " s\n";
    ASSERT_TRUE(QuitAtMenu(s.term));
    // Nor does anything follow the exit screen once the terminal is back.
    s.term.WaitForExit(5s);
    EXPECT_EQ(s.term.RowText(8), Ended);
    EXPECT_EQ(FirstNonEmptyRow(s.term, 9, 50), 0) << s.term.ScreenText();
}

// The same with the audio driver the machine chooses: the notice, and a
// sort that goes on exchange by exchange, silent, until Esc.
void SoundWithoutDeviceBriefly(Demo& s) {
    ASSERT_TRUE(NoDeviceNoticeShown(s));
    s.term.Send("1\r");
    ASSERT_TRUE(ChartShown(s.term));
    const Chart first = *ReadChart(s.term);
    ASSERT_TRUE(Eventually(
        s.term, [&] { return ReadChart(s.term) && *ReadChart(s.term) != first; }, "an exchange on the chart"));
    EXPECT_TRUE(ShowsBarsOf(*ReadChart(s.term), first));
    EXPECT_EQ(FirstNonEmptyRow(s.term, ChartRows + 1, 50), 0) << s.term.ScreenText();
    s.term.Send("\x1b");
    ASSERT_TRUE(RowReads(s.term, 16, MenuPrompt));
    EXPECT_EQ(s.term.RowText(18), "") << "the notice was for the menu after the sound prompt only";
    ASSERT_TRUE(QuitAtMenu(s.term));
}

// A new empty folder under the test's temporary folder, removed after.
struct EmptyFolder {
    std::string path = testing::TempDir() + "sortdemo-XXXXXX";
    EmptyFolder() {
        if (mkdtemp(path.data()) == nullptr) throw std::runtime_error("cannot make a folder in " + testing::TempDir());
    }
    ~EmptyFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    EmptyFolder(const EmptyFolder&) = delete;
    EmptyFolder& operator=(const EmptyFolder&) = delete;
};

// An environment in which none of SDL's audio drivers finds a device,
// whatever the machine has: no sound server to reach (an empty runtime
// folder `dir`, the servers' addresses pointing into it, so that none is
// started on demand either), and no ALSA, OSS, sndio or JACK device by the
// names given.
std::vector<std::pair<std::string, std::optional<std::string>>> NoSoundDevice(const std::string& dir) {
    return {{"XDG_RUNTIME_DIR", dir},          {"PULSE_SERVER", "unix:" + dir + "/no-server"},
            {"PULSE_RUNTIME_PATH", dir},       {"PIPEWIRE_RUNTIME_DIR", dir},
            {"PIPEWIRE_REMOTE", "no-server"},  {"AUDIODEV", dir + "/no-device"},
            {"AUDIODEVICE", "no-device"},      {"JACK_DEFAULT_SERVER", "no-server"},
            {"JACK_NO_START_SERVER", "1"}};
}

// --- Random keys ----------------------------------------------------------------------

// Keys that end up in the line editor one way or another.  Left out: Enter
// (a random line could be a real choice, such as a delay of hours), Ctrl-D
// (a clean quit on an empty line) and the bytes the terminal itself turns
// into signals or flow control.
std::vector<std::string> RandomKeyAlphabet() {
    std::vector<std::string> keys;
    for (char c = 0x20; c < 0x7f; ++c) keys.emplace_back(1, c);
    const std::string not_keys = "\x03\x04\x0a\x0d\x11\x13\x1a\x1c";
    for (int c = 0; c < 0x20; ++c)
        if (not_keys.find(static_cast<char>(c)) == std::string::npos) keys.emplace_back(1, static_cast<char>(c));
    keys.emplace_back("\x7f");
    for (const char* seq : {"\x1b[A", "\x1b[B", "\x1b[C", "\x1b[D", "\x1b[H", "\x1b[F", "\x1bOP", "\x1bOQ",
                            "\x1bOR", "\x1bOS", "\x1b[15~", "\x1b[24~", "\x1b[2~", "\x1b[3~", "\x1b[5~",
                            "\x1b[6~", "\x1b[1;5C", "\x1b[1;2A", "\x1b[Z", "\x1b[200~", "\x1b[201~", "\x1b[99~",
                            "\x1b[", "\x1bO", "é", "ü", "ß", "☻", "░", "€", "中", "😀"})
        keys.emplace_back(seq);
    return keys;
}

class KeyStorm {
public:
    explicit KeyStorm(unsigned seed) : random_(seed) {}

    // Types `count` random keys in small chunks, reading the program's echo
    // between them, then Esc, which empties the line.
    void Burst(PtyTerminal& term, int count) {
        std::string chunk;
        for (int i = 0; i < count; ++i) {
            std::string key;
            // Two keys can make one: Esc O M is the keypad's Enter.
            do key = NextKey();
            while ((tail_ + key).find("\x1bOM") != std::string::npos);
            tail_ = (tail_ + key).substr(std::max<std::size_t>(tail_.size() + key.size(), 2) - 2);
            chunk += key;
            if (chunk.size() >= 64 || i + 1 == count) {
                term.Send(chunk);
                chunk.clear();
                while (term.Pump(2ms)) {
                }
            }
        }
        term.Send("\x1b");
        tail_ = "\x1b";
    }

private:
    std::string NextKey() {
        // Printable keys half the time, so that lines fill and wrap.
        if (std::uniform_int_distribution<int>(0, 1)(random_) == 0)
            return std::string(1, static_cast<char>(std::uniform_int_distribution<int>(0x20, 0x7e)(random_)));
        return alphabet_[std::uniform_int_distribution<std::size_t>(0, alphabet_.size() - 1)(random_)];
    }

    std::mt19937 random_;
    const std::vector<std::string> alphabet_ = RandomKeyAlphabet();
    std::string tail_;  // the last two bytes typed
};

// The keys of a CI run, the same every time, so that a failure there is a
// fault of the program and not of an unlucky draw.
constexpr unsigned CiKeySeed = 1987;

struct KeySeed {
    unsigned value;
    const char* source;
};

// SORTDEMO_KEY_SEED when it is set, to replay a run; CiKeySeed when CI is
// (.ci/run sets it); otherwise a new seed every run.
KeySeed ChooseKeySeed() {
    if (const char* text = std::getenv("SORTDEMO_KEY_SEED"); text && *text)
        return {static_cast<unsigned>(std::strtoul(text, nullptr, 10)), "from SORTDEMO_KEY_SEED"};
    if (const char* ci = std::getenv("CI"); ci && *ci) return {CiKeySeed, "fixed for CI"};
    return {std::random_device{}(), "drawn for this run"};
}

void RandomKeysAtEveryPrompt(Demo& s) {
    const auto [seed, source] = ChooseKeySeed();
    std::cout << "random key seed: " << seed << " (" << source << "; SORTDEMO_KEY_SEED=" << seed
              << " repeats this run)\n";
    testing::Test::RecordProperty("key_seed", std::to_string(seed));
    SCOPED_TRACE("SORTDEMO_KEY_SEED=" + std::to_string(seed));
    KeyStorm storm(seed);

    constexpr int TotalKeys = 10000;
    constexpr int Rounds = 10;
    // Four bursts a round, and two at the end around a sort.
    constexpr int Bursts = Rounds * 4 + 2;
    int typed = 0;
    int burst = 0;
    auto next = [&] {
        const int count = TotalKeys * (burst + 1) / Bursts - typed;
        typed += count;
        ++burst;
        return count;
    };

    ASSERT_TRUE(RowReads(s.term, 16, MenuPrompt));
    for (int round = 1; round <= Rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string sound = round % 2 ? "TRUE" : "FALSE";
        const int delay = round * 7;

        storm.Burst(s.term, next());
        ASSERT_TRUE(LineEmptied(s.term, 16, MenuPrompt));
        s.term.Send("8\r");
        ASSERT_TRUE(RowReads(s.term, 17, SoundPrompt));
        storm.Burst(s.term, next());
        ASSERT_TRUE(LineEmptied(s.term, 17, SoundPrompt));
        s.term.Send(round % 2 ? "y\r" : "n\r");
        ASSERT_TRUE(RowReads(s.term, 12, MenuRows(sound)[11]));

        storm.Burst(s.term, next());
        ASSERT_TRUE(LineEmptied(s.term, 16, MenuPrompt));
        s.term.Send("10\r");
        ASSERT_TRUE(RowReads(s.term, 17, DelayPrompt));
        storm.Burst(s.term, next());
        ASSERT_TRUE(LineEmptied(s.term, 17, DelayPrompt));
        s.term.Send(std::to_string(delay) + "\r");
        ASSERT_TRUE(RowReads(s.term, 14, DelayRow(delay)));
        ASSERT_TRUE(RowReads(s.term, 16, MenuPrompt));
        // The keys changed nothing but what the answers set.
        std::vector<std::string> menu = MenuRows(sound, delay);
        EXPECT_TRUE(RowsRead(s.term, 1, menu));
        EXPECT_EQ(FirstNonEmptyRow(s.term, 17, 50), 0) << s.term.ScreenText();
    }

    // A quick sort for the completion prompt: no sound, no delay.
    ASSERT_TRUE(SetDelay(s.term, 0));
    s.term.Send("8\r");
    ASSERT_TRUE(RowReads(s.term, 17, SoundPrompt));
    s.term.Send("n\r");
    ASSERT_TRUE(RowReads(s.term, 12, MenuRows()[11]));
    storm.Burst(s.term, next());
    ASSERT_TRUE(LineEmptied(s.term, 16, MenuPrompt));
    s.term.Send("1\r");
    ASSERT_TRUE(SortCompleted(s.term));
    storm.Burst(s.term, next());
    ASSERT_TRUE(Eventually(
        s.term, [&] { return s.term.RowText(DoneRow) == Done && FirstNonEmptyRow(s.term, DoneRow + 1, 50) == 0; },
        "the completion prompt with nothing typed after it"));
    ASSERT_EQ(typed, TotalKeys);
    s.term.Send("\r");
    ASSERT_TRUE(RowReads(s.term, 16, MenuPrompt));
    EXPECT_TRUE(std::regex_match(s.term.RowText(8), std::regex(BubbleTimed))) << s.term.RowText(8);
    ASSERT_TRUE(QuitAtMenu(s.term));
    ASSERT_TRUE(RowReads(s.term, 8, Ended));
}

// --- Rejected numbers -------------------------------------------------------------------

struct Rejected {
    const char* typed;
    const std::string* notice;
};
// A longer notice first, so that a shorter one must blank its tail.
const std::vector<Rejected> RejectedNumbers = {
    {"65536", &OutOfRange}, {"abc", &NotANumber}, {"-32769", &OutOfRange},
    {"1.5", &NotANumber},   {"$10000", &OutOfRange}, {"12x", &NotANumber},
};

// Types each rejected number at the prompt on `row` and checks the notice
// below, the blanked input, the cursor back where the input began and the
// rows above as they were.
void RejectEach(Demo& s, int row, const std::string& prompt, int input_column,
                const std::vector<std::string>& above) {
    for (const Rejected& r : RejectedNumbers) {
        SCOPED_TRACE(std::string("typed '") + r.typed + "'");
        s.term.Send(std::string(r.typed) + "\r");
        ASSERT_TRUE(RowReads(s.term, row + 1, *r.notice));
        ASSERT_TRUE(RowReads(s.term, row, prompt));
        EXPECT_EQ(s.term.CursorRow(), row);
        EXPECT_EQ(s.term.CursorColumn(), input_column);
        EXPECT_TRUE(RowsRead(s.term, 1, above));
        EXPECT_EQ(FirstNonEmptyRow(s.term, row + 2, 50), 0) << s.term.ScreenText();
    }
}

void RejectedNumbersAtMenuAndDelay(Demo& s) {
    ASSERT_TRUE(RowReads(s.term, 16, MenuPrompt));
    std::vector<std::string> menu = MenuRows();
    menu.pop_back();
    RejectEach(s, 16, MenuPrompt, MenuInputColumn, menu);
    if (testing::Test::HasFatalFailure()) return;
    // The next good number is taken, and the notice is gone from under the
    // prompt it opens.
    s.term.Send("8\r");
    ASSERT_TRUE(RowReads(s.term, 17, SoundPrompt));
    EXPECT_EQ(FirstNonEmptyRow(s.term, 18, 50), 0) << s.term.ScreenText();
    s.term.Send("\r");
    ASSERT_TRUE(RowReads(s.term, 16, MenuPrompt));

    s.term.Send("10\r");
    ASSERT_TRUE(RowReads(s.term, 17, DelayPrompt));
    menu.push_back(MenuPrompt + " 10");
    RejectEach(s, 17, DelayPrompt, DelayInputColumn, menu);
    if (testing::Test::HasFatalFailure()) return;
    s.term.Send("30\r");
    ASSERT_TRUE(RowReads(s.term, 14, DelayRow(30)));
    ASSERT_TRUE(RowReads(s.term, 16, MenuPrompt));
    EXPECT_TRUE(RowsRead(s.term, 1, MenuRows("FALSE", 30)));
    EXPECT_EQ(FirstNonEmptyRow(s.term, 17, 50), 0) << s.term.ScreenText();
    ASSERT_TRUE(QuitAtMenu(s.term));
}

// --- Ctrl-D ---------------------------------------------------------------------------------

void CtrlDAtMenu(Demo& s) {
    ASSERT_TRUE(RowReads(s.term, 16, MenuPrompt));
    s.term.Send("\x04");
    ASSERT_TRUE(RowReads(s.term, 8, Ended));
}

void CtrlDAtDelayPrompt(Demo& s) {
    ASSERT_TRUE(RowReads(s.term, 16, MenuPrompt));
    s.term.Send("10\r");
    ASSERT_TRUE(RowReads(s.term, 17, DelayPrompt));
    // On a line with something typed, Ctrl-D does nothing.
    s.term.Send("5\x04");
    ASSERT_TRUE(RowReads(s.term, 17, DelayPrompt + " 5"));
    EXPECT_EQ(DescribeWaitStatus(s.term.WaitForExit(300ms)), "still running");
    s.term.Send("\x1b");
    ASSERT_TRUE(RowReads(s.term, 17, DelayPrompt));
    s.term.Send("\x04");
    ASSERT_TRUE(RowReads(s.term, 8, Ended));
}

const std::vector<FaultCase> Cases = {
    {"CtrlCAtMenu", CtrlCAtMenu, "killed by SIGINT"},
    {"CtrlCAtSoundPrompt", CtrlCAtSoundPrompt, "killed by SIGINT"},
    {"CtrlCAtDelayPrompt", CtrlCAtDelayPrompt, "killed by SIGINT"},
    {"CtrlCAtCompletionPrompt", CtrlCAtCompletionPrompt, "killed by SIGINT"},
    {"CtrlCMidSort", CtrlCMidSort, "killed by SIGINT"},
    {"SigtermMidSort", SignalMidSort(SIGTERM), "killed by SIGTERM"},
    {"CtrlBackslashMidSort", CtrlBackslashMidSort, "killed by SIGQUIT"},
    {"SigquitMidSort", SignalMidSort(SIGQUIT), "killed by SIGQUIT"},
    {"SigabrtMidSort", SignalMidSort(SIGABRT), "killed by SIGABRT"},
    {.name = "SigsegvMidSort",
     .script = SignalMidSort(SIGSEGV),
     .expected_status = "killed by SIGSEGV",
     .env = CrashSignalsToTheProgram()},
    {.name = "SigbusMidSort",
     .script = SignalMidSort(SIGBUS),
     .expected_status = "killed by SIGBUS",
     .env = CrashSignalsToTheProgram()},
    {.name = "SighupIgnoredMidSort",
     .script = SighupIgnoredMidSort,
     .expected_status = "exited with 0",
     .ignored_signals = {SIGHUP}},
    {.name = "HangUpMidSort", .script = HangUpMidSort, .expected_status = "killed by SIGHUP", .hangs_up = true},
    {.name = "CtrlZMidSortThenContinue",
     .script = CtrlZMidSortThenContinue,
     .expected_status = "exited with 0",
     .job_control = true},
    {"ResizeAtMenu", ResizeAtMenu, "exited with 0"},
    {"ResizeMidSort", ResizeMidSort, "exited with 0"},
    {"CtrlCAtTooSmallMessage", CtrlCAtTooSmallMessage, "killed by SIGINT"},
    {.name = "SoundWithUnknownAudioDriver",
     .script = SoundWithoutDevice,
     .expected_status = "exited with 0",
     .audio_driver = "no-such-audio-driver"},
    {.name = "SoundWithDefaultAudio",
     .script = SoundWithoutDeviceBriefly,
     .expected_status = "exited with 0",
     .audio_driver = std::nullopt,
     .no_sound_device = true},
    {"RandomKeysAtEveryPrompt", RandomKeysAtEveryPrompt, "exited with 0"},
    {"RejectedNumbersAtMenuAndDelay", RejectedNumbersAtMenuAndDelay, "exited with 0"},
    {"CtrlDAtMenu", CtrlDAtMenu, "exited with 0"},
    {"CtrlDAtDelayPrompt", CtrlDAtDelayPrompt, "exited with 0"},
};

class FaultMatrix : public testing::TestWithParam<FaultCase> {};

TEST_P(FaultMatrix, GivesTheTerminalBack) {
    const FaultCase& c = GetParam();
    LaunchOptions options = DemoOptions(c.audio_driver);
    options.jobControl = c.job_control;
    options.ignoredSignals = c.ignored_signals;
    for (const auto& entry : c.env) options.env.push_back(entry);
    std::optional<EmptyFolder> quiet;
    if (c.no_sound_device) {
        quiet.emplace();
        for (auto& entry : NoSoundDevice(quiet->path)) options.env.push_back(std::move(entry));
    }
    // A program killed by a signal that dumps core leaves no core file.
    rlimit core{};
    ASSERT_EQ(getrlimit(RLIMIT_CORE, &core), 0);
    core.rlim_cur = 0;
    ASSERT_EQ(setrlimit(RLIMIT_CORE, &core), 0);
    Demo s(options);

    c.script(s);
    if (HasFatalFailure()) return;

    // Every fault ends the program promptly.
    EXPECT_EQ(DescribeWaitStatus(s.term.WaitForExit(5s)), c.expected_status) << s.term.ScreenText();
    if (!c.hangs_up) {
        EXPECT_TRUE(TerminalGivenBack(s));
        return;
    }
    // Nothing written after the hang-up reaches the screen, so the screen
    // and cursor cannot show what the program restored.
    std::cout << "not checked after the hang-up: the alternate screen and the cursor\n";
    try {
        EXPECT_EQ(DiffModes(s.before, s.term.SlaveModes()), "");
    } catch (const std::runtime_error& e) {
        std::cout << "not checked after the hang-up: the terminal modes (" << e.what() << ")\n";
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultMatrix, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<FaultCase>& row) { return row.param.name; });

}  // namespace
}  // namespace sortdemo::e2e
