// What the terminal sends, read from its descriptor into the one key decoder:
// the keys typed, and the answers to the questions the program asked, which
// are taken off wherever they come and never typed.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "console/key_decoder.h"

namespace sortdemo::terminal {

class TerminalInput {
public:
    using Clock = std::chrono::steady_clock;
    // How long a lone ESC waits for the rest of a key sequence.
    static constexpr std::chrono::milliseconds EscapeDelay{25};

    explicit TerminalInput(int fd) : fd_(fd) {}

    // The descriptor to wait on, or -1 once the input is closed.
    int Fd() const { return closed_ ? -1 : fd_; }
    bool Closed() const { return closed_; }

    // Takes in what has come, without waiting.
    void Take();
    // Takes in what has come and drops the keys in it; answers still count.
    void TakeAndDropKeys();
    // A lone ESC whose escape delay has passed is the Escape key.
    void FlushLoneEscape();
    // When a lone ESC held back becomes the Escape key; nothing if none is.
    std::optional<Clock::time_point> EscapeDeadline() const;

    KeyDecoder& Keys() { return keys_; }

    // The program asked the terminal a question whose answer is a cursor
    // position report.
    void AskedForCursor() { ++unanswered_; }
    // The oldest cursor position report not yet taken.  Every report counts
    // as an answer, however late.
    std::optional<Reply> TakeCursorReport();
    // The cursor's colour and the text's, if the terminal has said them.
    const std::optional<std::string>& CursorColour() const { return cursor_colour_; }
    const std::optional<std::string>& TextColour() const { return text_colour_; }
    // Whether an answer is still to come.
    bool Unanswered() const { return unanswered_ > 0; }
    // Reads and swallows what comes until no answer is still to come, or
    // the deadline: a late answer stays out of the shell's input.
    void DrainAnswers(Clock::time_point deadline);

private:
    void Feed(const char* bytes, std::size_t size);
    void CountAnswers();

    int fd_;
    bool closed_ = false;
    int unanswered_ = 0;
    // When the last byte came in; a lone ESC held back since then is the
    // Escape key once the escape delay has passed.
    Clock::time_point last_byte_{};
    KeyDecoder keys_;
    std::optional<Reply> report_;
    std::optional<std::string> cursor_colour_;
    std::optional<std::string> text_colour_;
};

}  // namespace sortdemo::terminal
