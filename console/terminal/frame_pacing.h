// Keeps the program from running far ahead of what a slow terminal shows.
// The kernel takes some 18 KB of output before a write has to wait, which
// with frames of a few dozen bytes is a whole sort: on a link of 2000 bytes
// a second the program would have finished a sort that the terminal goes on
// showing for many seconds, and Esc would stop nothing.  So every AskEvery
// bytes of frames the terminal is asked where the cursor is; a frame goes
// only once the question before the last has been answered, which holds the
// program to about two questions' worth of output ahead of the terminal.
// A terminal that did not answer at the start is never asked; one that
// stops answering is asked no more.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

#include "console/cell_screen.h"
#include "console/key_decoder.h"
#include "console/terminal/terminal_input.h"
#include "console/terminal/waiter.h"

namespace sortdemo::terminal {

class FramePacing {
public:
    static constexpr std::size_t AskEvery = 512;
    // Longer than any answer takes on a link that still moves: past it the
    // terminal is taken not to answer any more.
    static constexpr std::chrono::seconds LongestWait{5};

    FramePacing(TerminalInput& input, Waiter& waiter) : input_(input), waiter_(waiter) {}

    // Called before a wait holds the program (past WaitBeforeHolding, as a
    // write that waits does), and once it is over.
    void OnWait(HoldHooks hooks) { on_wait_ = std::move(hooks); }

    // How the terminal answered the start's question of the cursor
    // (CursorPosition or ExtendedCursorPosition); nothing: it never asks.
    void Answers(std::optional<Reply::Kind> kind);

    // Before a frame: waits while the question before the last is not
    // answered, or until `moot` says the frame no longer matters (a
    // cancelling key typed); false then, true otherwise.
    bool KeepUp(const std::function<bool()>& moot);
    // The question to send at the end of the next frame, with the cursor at
    // QuestionColumn and QuestionRow; empty while none is due, or while the
    // cursor shows (the question moves it).
    std::string_view Question(bool cursor_visible) const;
    static constexpr int QuestionColumn = 1;
    static constexpr int QuestionRow = TerminalInput::CursorQuestionRow;
    // After a frame of `bytes` went out, with the question or not.
    void Sent(std::size_t bytes, bool asked);
    // What the terminal had not taken was thrown away, questions with it.
    void Dropped();

private:
    void TakeAnswers();

    TerminalInput& input_;
    Waiter& waiter_;
    std::optional<Reply::Kind> kind_;
    int unanswered_ = 0;
    std::size_t since_question_ = 0;
    HoldHooks on_wait_;
};

// TerminalScreen::Draw asks with the cursor there: a place on the screen.
static_assert(FramePacing::QuestionColumn >= 1 && FramePacing::QuestionColumn <= ScreenColumns &&
              FramePacing::QuestionRow >= 1 && FramePacing::QuestionRow <= ScreenRows);

}  // namespace sortdemo::terminal
