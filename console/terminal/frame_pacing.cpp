#include "console/terminal/frame_pacing.h"

#include "console/terminal/terminal_input.h"
#include "console/terminal/terminal_screen.h"
#include "console/terminal/waiter.h"

namespace sortdemo::terminal {

namespace {

// The question is asked with the cursor at the start of the second row,
// where no function key's report can be, so that a plain report there is
// the answer.
constexpr int AskColumn = 1;
constexpr int AskRow = 2;
constexpr CursorArea AnswerArea{AskRow, AskColumn, AskColumn};

}  // namespace

void FramePacing::Answers(std::optional<Reply::Kind> kind) {
    kind_ = kind;
    Dropped();
}

void FramePacing::TakeAnswers() {
    while (unanswered_ > 0 && input_.TakeCursorReport(AnswerArea, kind_)) --unanswered_;
}

bool FramePacing::KeepUp(const std::function<bool()>& moot) {
    if (!kind_) return true;
    TakeAnswers();
    if (unanswered_ < 2) return true;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    bool held = false;
    bool kept_up = true;
    while (unanswered_ >= 2) {
        if (moot && moot()) {
            kept_up = false;
            break;
        }
        const Clock::time_point now = Clock::now();
        if (now >= start + LongestWait || input_.Closed()) {
            kind_.reset();
            break;
        }
        if (!held && now >= start + WaitBeforeHolding) {
            if (before_wait_) before_wait_();
            held = true;
        }
        // Keys are taken in meanwhile, a lone ESC becoming Esc in its time.
        WaitExits exits = WaitExits::Input(input_.Fd()).AndUntil(start + (held ? LongestWait : WaitBeforeHolding));
        if (const auto escape = input_.EscapeDeadline()) exits = exits.AndUntil(*escape);
        if (waiter_.Wait(exits).input) input_.Take();
        input_.FlushEscape();
        TakeAnswers();
    }
    if (held && after_wait_) after_wait_();
    return kept_up;
}

void FramePacing::Sent(std::size_t bytes, TerminalScreen& screen, bool cursor_visible) {
    if (!kind_) return;
    since_question_ += bytes;
    if (since_question_ < AskEvery || cursor_visible) return;
    const bool extended = *kind_ == Reply::ExtendedCursorPosition;
    if (!screen.WriteAt(AskColumn, AskRow, extended ? "\x1b[?6n" : "\x1b[6n")) return;
    if (extended)
        input_.AskedForExtendedCursor();
    else
        input_.AskedForCursor(AnswerArea);
    ++unanswered_;
    since_question_ = 0;
}

void FramePacing::Dropped() {
    unanswered_ = 0;
    since_question_ = 0;
}

}  // namespace sortdemo::terminal
