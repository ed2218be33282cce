#include "console/terminal/terminal_input.h"

#include <algorithm>

#include "console/terminal/fd_io.h"
#include "console/terminal/waiter.h"

namespace sortdemo::terminal {

std::string_view TerminalInput::CursorQuestion(Reply::Kind kind) {
    return kind == Reply::ExtendedCursorPosition ? "\x1b[?6n" : "\x1b[6n";
}

bool TerminalInput::IsCursorReport(Reply::Kind kind) {
    return kind == Reply::CursorPosition || kind == Reply::ExtendedCursorPosition;
}

void TerminalInput::Feed(std::string_view bytes, Clock::time_point now) {
    // Bytes read once the time of what is held back is up do not continue
    // it, however long they waited unread.
    FlushEscape(now);
    const bool was_holding = keys_.Holding();
    keys_.Feed(bytes);
    CountAnswers();
    // What is held back began in these bytes (or became a thing that waits
    // for a time in them): its time runs from now.  A string past its bound
    // runs on for as long as more of it keeps coming.  The answers in these
    // bytes count first, so an ESC typed right after the last of them waits
    // only the escape delay.
    if (keys_.Holding() && keys_.Swallowing()) {
        held_since_ = now;
        held_for_ = LongStringDelay;
    } else if (keys_.Holding() && (!was_holding || keys_.HeldBytes() <= bytes.size())) {
        held_since_ = now;
        held_for_ = EscapeDelay;
    }
}

// Replies other than cursor reports and the colours answer nothing the
// program asks; they are taken off and dropped.
void TerminalInput::CountAnswers() {
    while (std::optional<Reply> reply = keys_.NextReply()) {
        if (reply->kind == Reply::CursorColour) cursor_colour_ = reply->colour;
        if (reply->kind == Reply::TextColour) text_colour_ = reply->colour;
        if (reply->kind == Reply::BackgroundColour) background_colour_ = reply->colour;
        if (reply->kind == Reply::DeviceAttributes && reply->rows > 0) conformance_ = reply->rows;
        if (IsCursorReport(reply->kind)) {
            if (reports_.size() >= MaxReports) reports_.pop_front();
            reports_.push_back(*reply);
        }
        const auto question = std::find_if(owed_.begin(), owed_.end(),
                                           [&](const Question& q) { return q.answer == reply->kind; });
        if (question != owed_.end()) owed_.erase(owed_.begin(), question + 1);
    }
}

void TerminalInput::Take() {
    if (closed_) return;
    char bytes[256];
    const ReadResult got = ReadNow(fd_, bytes, sizeof bytes);
    if (got.got > 0) Feed(std::string_view(bytes, got.got), Clock::now());
    if (got.closed) {
        // The terminal has gone: what was typed before still counts.
        closed_ = true;
        keys_.End();
    }
}

void TerminalInput::TakeAndDropKeys() {
    keys_.DropKeys(true);
    Take();
    // A lone ESC typed here is dropped with the rest, or if it may begin an
    // answer owed, once it turns out not to.
    if (keys_.HoldingEscape() && !Owed()) keys_.Flush();
    keys_.DropHeldEscape();
    keys_.DropKeys(false);
}

void TerminalInput::FlushEscape(Clock::time_point now) {
    if (keys_.Holding() && now >= *EscapeDeadline()) keys_.Flush();
}

std::optional<TerminalInput::Clock::time_point> TerminalInput::EscapeDeadline() const {
    if (!keys_.Holding()) return std::nullopt;
    return std::max(held_since_ + held_for_, OwedUntil());
}

Woken TerminalInput::WaitAndTake(Waiter& waiter, WaitExits exits) {
    if (const auto escape = EscapeDeadline()) exits = exits.AndUntil(*escape);
    const Woken woken = waiter.Wait(exits);
    if (woken.input) Take();
    FlushEscape();
    return woken;
}

void TerminalInput::Ask(Reply::Kind answer, Clock::time_point now) {
    if (owed_.size() >= MaxQuestions) owed_.pop_front();
    owed_.push_back(Question{answer, now + OwedTime});
}

void TerminalInput::AwaitAnswers(Clock::time_point until) {
    for (Question& question : owed_) question.owed_until = std::max(question.owed_until, until);
}

TerminalInput::Clock::time_point TerminalInput::OwedUntil() const {
    Clock::time_point until = Clock::time_point::min();
    for (const Question& question : owed_) until = std::max(until, question.owed_until);
    return until;
}

void TerminalInput::AskedForColour(Clock::time_point now) { Ask(Reply::CursorColour, now); }

void TerminalInput::AskedForTextColour(Clock::time_point now) { Ask(Reply::TextColour, now); }

void TerminalInput::AskedForBackground(Clock::time_point now) { Ask(Reply::BackgroundColour, now); }

void TerminalInput::AskedForAttributes(Clock::time_point now) { Ask(Reply::DeviceAttributes, now); }

void TerminalInput::AskedForCursor(CursorArea where, Clock::time_point now) {
    keys_.ExpectCursorAt(where);
    Ask(Reply::CursorPosition, now);
}

void TerminalInput::AskedForExtendedCursor(Clock::time_point now) { Ask(Reply::ExtendedCursorPosition, now); }

void TerminalInput::AskedForCursor(Reply::Kind kind, CursorArea where, Clock::time_point now) {
    if (kind == Reply::ExtendedCursorPosition)
        AskedForExtendedCursor(now);
    else
        AskedForCursor(where, now);
}

std::optional<Reply> TerminalInput::TakeCursorReport(CursorArea where, std::optional<Reply::Kind> kind) {
    const auto report = std::find_if(reports_.begin(), reports_.end(), [&](const Reply& r) {
        return (!kind || r.kind == *kind) && where.Holds(r.rows, r.columns);
    });
    if (report == reports_.end()) return std::nullopt;
    const Reply taken = *report;
    reports_.erase(reports_.begin(), report + 1);
    return taken;
}

void TerminalInput::DrainAnswers(Waiter& waiter, Clock::time_point deadline) {
    for (;;) {
        const Clock::time_point now = Clock::now();
        FlushEscape(now);
        const bool owed = Owed(now);
        if (closed_ || now >= deadline || (!owed && !keys_.Waiting())) return;
        // Until the deadline, or sooner if what is held back is given up or
        // the answers stop being owed before then.
        Clock::time_point until = deadline;
        if (const auto escape = EscapeDeadline()) until = std::min(until, *escape);
        if (owed) until = std::min(until, OwedUntil());
        if (waiter.Wait(WaitExits::Input(Fd()).AndUntil(until).EndingSignalsOnly()).input) Take();
    }
}

}  // namespace sortdemo::terminal
