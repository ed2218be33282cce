#include "console/terminal/frame_pacing.h"

#include "console/terminal/terminal_input.h"
#include "console/terminal/waiter.h"

namespace sortdemo::terminal {

namespace {

// The question is asked with the cursor at the start of the second row,
// where no function key's report can be, so that a plain report there is
// the answer.
constexpr CursorArea AnswerArea{FramePacing::QuestionRow, FramePacing::QuestionColumn, FramePacing::QuestionColumn};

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
    // However late the answers come, they are answers while this waits.
    input_.AwaitAnswers(start + LongestWait);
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
            if (on_wait_.before) on_wait_.before();
            held = true;
        }
        // Keys are taken in meanwhile, a lone ESC becoming Esc in its time.
        input_.WaitAndTake(waiter_,
                           WaitExits::Input(input_.Fd()).AndUntil(start + (held ? LongestWait : WaitBeforeHolding)));
        TakeAnswers();
    }
    if (held && on_wait_.after) on_wait_.after();
    return kept_up;
}

std::string_view FramePacing::Question(bool cursor_visible) const {
    if (!kind_ || cursor_visible || since_question_ < AskEvery) return {};
    return TerminalInput::CursorQuestion(*kind_);
}

void FramePacing::Sent(std::size_t bytes, bool asked) {
    if (!kind_) return;
    since_question_ += bytes;
    if (!asked) return;
    input_.AskedForCursor(*kind_, AnswerArea);
    // A later frame may wait for its answer as long as LongestWait.
    input_.AwaitAnswers(std::chrono::steady_clock::now() + LongestWait);
    ++unanswered_;
    since_question_ = 0;
}

void FramePacing::Dropped() {
    unanswered_ = 0;
    since_question_ = 0;
}

}  // namespace sortdemo::terminal
