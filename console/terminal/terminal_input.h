// What the terminal sends, read from its descriptor into the one key decoder:
// the keys typed, and the answers to the questions the program asked, which
// are taken off wherever they come and never typed.
#pragma once

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "console/key_decoder.h"

namespace sortdemo::terminal {

class Waiter;
class WaitExits;
struct Woken;

class TerminalInput {
public:
    using Clock = std::chrono::steady_clock;
    // How long what the decoder holds back (a lone ESC, a control string, a
    // mouse report) waits for the rest of its sequence, from its first byte.
    // While the terminal owes an answer it waits as long as the answer is
    // owed: a terminal multiplexer or a slow link can split an answer
    // anywhere, right after its ESC too, and its start must not become the
    // Escape key.
    static constexpr std::chrono::milliseconds EscapeDelay{25};
    // How long a string that ran past the decoder's bound, which no key
    // sends, waits for the rest of it, from the last of it that came.
    static constexpr std::chrono::milliseconds LongStringDelay{1000};
    // How long after a question its answer is owed at least; a terminal
    // that has not answered by then, nor by the time the program stops
    // waiting for the answer (AwaitAnswers), is taken never to answer it.
    static constexpr std::chrono::milliseconds OwedTime{1000};
    // How long leaving, or a suspend, waits at most for the answers owed,
    // or the rest of one begun, so that they do not land in the shell.
    static constexpr std::chrono::milliseconds DrainTime{1000};

    // The question of where the cursor is whose answer is of `kind`: ESC [ ?
    // 6 n for ExtendedCursorPosition, ESC [ 6 n for any other.
    static std::string_view CursorQuestion(Reply::Kind kind);
    // Whether `kind` is a cursor position report, either way.
    static bool IsCursorReport(Reply::Kind kind);
    // The row the cursor is put on when it is asked where it is: a plain
    // answer is also what F3 sends with a modifier (Shift-F3 is ESC [ 1 ; 2
    // R), always on the first row, so that a plain report on the second
    // row is an answer and never a key.
    static constexpr int CursorQuestionRow = 2;

    explicit TerminalInput(int fd) : fd_(fd) {}

    // The descriptor to wait on, or -1 once the input is closed.
    int Fd() const { return closed_ ? -1 : fd_; }
    bool Closed() const { return closed_; }

    // Takes in what has come, without waiting.
    void Take();
    // Takes in what has come and drops the keys in it; answers still count.
    void TakeAndDropKeys();
    // Takes in bytes that came at `now`, as Take does with what it reads.
    void Feed(std::string_view bytes, Clock::time_point now);
    // What the decoder holds back and whose time is up is given up: a lone
    // ESC becomes the Escape key, a control string is dropped.
    void FlushEscape(Clock::time_point now = Clock::now());
    // When that is; nothing if nothing is held back that waits for a time.
    std::optional<Clock::time_point> EscapeDeadline() const;
    // Waits through `waiter` until one of `exits`, or until the time of
    // what the decoder holds back is up; takes in what came, and gives up
    // what is held back if its time is up.  Returns what ended the wait.
    Woken WaitAndTake(Waiter& waiter, WaitExits exits);

    KeyDecoder& Keys() { return keys_; }

    // The program asked the terminal a question: the cursor's colour (OSC
    // 12), the text's (OSC 10), where the cursor is with ESC [ 6 n, whose
    // answer is a reply only within `where`, or with ESC [ ? 6 n, or with
    // the CursorQuestion of `kind`.  A terminal answers in order, so an
    // answer settles every question asked before its own too.
    void AskedForColour(Clock::time_point now = Clock::now());
    void AskedForTextColour(Clock::time_point now = Clock::now());
    void AskedForCursor(CursorArea where, Clock::time_point now = Clock::now());
    void AskedForExtendedCursor(Clock::time_point now = Clock::now());
    void AskedForCursor(Reply::Kind kind, CursorArea where, Clock::time_point now = Clock::now());
    // A part of the program waits for the answers owed until `until`: they
    // stay owed that long, however late they come.
    void AwaitAnswers(Clock::time_point until);
    // The same for the background colour (OSC 11) and the primary device
    // attributes (ESC [ c).
    void AskedForBackground(Clock::time_point now = Clock::now());
    void AskedForAttributes(Clock::time_point now = Clock::now());
    // Whether an answer is still owed.
    bool Owed(Clock::time_point now = Clock::now()) const { return OwedUntil() > now; }

    // The oldest cursor position report within `where` (and of `kind`, if
    // given) not yet taken; the reports that came before it are dropped.
    // Every report counts, however late.
    std::optional<Reply> TakeCursorReport(CursorArea where, std::optional<Reply::Kind> kind = std::nullopt);
    // The cursor's colour and the text's, if the terminal has said them.
    const std::optional<std::string>& CursorColour() const { return cursor_colour_; }
    const std::optional<std::string>& TextColour() const { return text_colour_; }
    const std::optional<std::string>& BackgroundColour() const { return background_colour_; }
    // The first number of the primary device attributes, once answered.
    const std::optional<int>& Conformance() const { return conformance_; }
    // How many cursor position reports wait to be taken.
    std::size_t CursorReports() const { return reports_.size(); }

    // Reads and swallows what comes while an answer is owed or the decoder
    // holds a sequence begun, until the deadline: a late answer, or the rest
    // of one, stays out of the shell's input.  Reads nothing otherwise, so
    // keys typed ahead are the shell's.  Ending signals are acted on
    // meanwhile, as far as `waiter` acts on them (giving the terminal back,
    // it only notes them, and the drain runs to its end).
    void DrainAnswers(Waiter& waiter, Clock::time_point deadline);

private:
    struct Question {
        Reply::Kind answer;
        Clock::time_point owed_until;
    };
    static constexpr std::size_t MaxQuestions = 16;
    // The probe's questions are answered with 10 reports at once.
    static constexpr std::size_t MaxReports = 16;

    void Ask(Reply::Kind answer, Clock::time_point now);
    void CountAnswers();
    // Until when the last answer still owed is owed; long past if none is.
    Clock::time_point OwedUntil() const;

    int fd_;
    bool closed_ = false;
    KeyDecoder keys_;
    // What the decoder holds back began then (a string past its bound: its
    // last bytes came then), and may wait this long while nothing is owed.
    Clock::time_point held_since_{};
    Clock::duration held_for_{EscapeDelay};
    // The questions not yet answered, oldest first.
    std::deque<Question> owed_;
    std::deque<Reply> reports_;
    std::optional<std::string> cursor_colour_;
    std::optional<std::string> text_colour_;
    std::optional<std::string> background_colour_;
    std::optional<int> conformance_;
};

}  // namespace sortdemo::terminal
