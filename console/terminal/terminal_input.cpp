#include "console/terminal/terminal_input.h"

#include "console/terminal/fd_io.h"

namespace sortdemo::terminal {

void TerminalInput::Feed(const char* bytes, std::size_t size) {
    keys_.Feed(std::string_view(bytes, size));
    last_byte_ = Clock::now();
    CountAnswers();
}

// Replies other than cursor reports and the cursor's colour answer nothing
// the program asks; they are taken off and dropped.
void TerminalInput::CountAnswers() {
    while (std::optional<Reply> reply = keys_.NextReply()) {
        if (reply->kind == Reply::CursorColour) cursor_colour_ = reply->colour;
        if (reply->kind == Reply::TextColour) text_colour_ = reply->colour;
        if (reply->kind != Reply::CursorPosition) continue;
        if (unanswered_ > 0) --unanswered_;
        report_ = *reply;
    }
}

void TerminalInput::Take() {
    if (closed_) return;
    char bytes[256];
    const ReadResult got = ReadNow(fd_, bytes, sizeof bytes);
    if (got.got > 0) Feed(bytes, got.got);
    if (got.closed) {
        // The terminal has gone: what was typed before still counts.
        closed_ = true;
        keys_.End();
    }
}

void TerminalInput::TakeAndDropKeys() {
    const std::size_t before = keys_.KeyCount();
    Take();
    // A lone ESC typed here is dropped with the rest.
    if (keys_.HoldingEscape()) keys_.Flush();
    keys_.KeepKeys(before);
}

void TerminalInput::FlushLoneEscape() {
    if (keys_.HoldingEscape() && Clock::now() - last_byte_ >= EscapeDelay) keys_.Flush();
}

std::optional<TerminalInput::Clock::time_point> TerminalInput::EscapeDeadline() const {
    if (!keys_.HoldingEscape()) return std::nullopt;
    return last_byte_ + EscapeDelay;
}

std::optional<Reply> TerminalInput::TakeCursorReport() {
    std::optional<Reply> report = report_;
    report_.reset();
    return report;
}

void TerminalInput::DrainAnswers(Clock::time_point deadline) {
    while (Unanswered() && !closed_) {
        const Clock::time_point now = Clock::now();
        if (now >= deadline) return;
        if (WaitForInput(fd_, -1, deadline - now).input) Take();
    }
}

}  // namespace sortdemo::terminal
