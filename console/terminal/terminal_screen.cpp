/*
 * Turns a cell grid into one buffer of terminal codes and sends it in a single write, optionally
 * with a question to the terminal at its end. Start must succeed first: until then Draw sends
 * nothing and Text gives ASCII. The writer keeps what the terminal shows between frames, so
 * whatever makes that doubtful must go through Forget or Resize.
 */
#include "console/terminal/terminal_screen.h"

#include <cassert>
#include <stdexcept>

#include "console/console.h"
#include "console/cp437.h"
#include "console/terminal/terminfo.h"

namespace sortdemo::terminal {

void TerminalScreen::Start(int out_fd, TerminalOutput& output, bool utf8, const TerminalSeen& seen) {
    std::optional<ScreenCodes> codes = LoadScreenCodes(out_fd, utf8, seen);
    // No member has changed yet, so a failed Start leaves the screen as it was.
    if (!codes) throw std::runtime_error("the terminal's description cannot be read");
    output_ = &output;
    least_rows_ = utf8 ? Console::LeastRows : ScreenRows;
    writer_.emplace(std::move(*codes));
    frame_.reserve(1 << 16);
    // Only after the writer is made, since Resize passes the size on to an existing writer alone.
    Resize(out_fd);
}

void TerminalScreen::Forget() {
    if (writer_) writer_->Forget();
}

void TerminalScreen::Resize(int out_fd) {
    // A size that cannot be read leaves the last one standing, at first 80x50.
    if (const std::optional<WindowSize> size = ReadWindowSize(out_fd)) window_ = *size;
    if (writer_) writer_->SetWindow(window_.cols, window_.rows);
}

TerminalScreen::Sent TerminalScreen::Draw(const CellScreen& grid, bool cursor_visible, std::string_view question,
                                          std::pair<int, int> at) {
    if (!writer_) return {};
    frame_.clear();
    writer_->Draw(grid, cursor_visible, frame_);
    const bool asking = !question.empty();
    if (asking) {
        const auto [col, row] = at;
        assert(col >= 1 && col <= ScreenColumns && row >= 1 && row <= ScreenRows);
        // The moves are stored row by row from 0: column 1 of row 2 is (2 - 1) * 80 + 1 - 1 = 80.
        frame_ += writer_->Codes().move[static_cast<std::size_t>((row - 1) * ScreenColumns + col - 1)];
        frame_ += question;
        // This move was added behind the writer's back, so it must not count on the cursor being
        // where its frame left it.
        writer_->CursorMoved();
    }
    // What a write cut short (an ending signal, a hang-up, Esc on a slow
    // link) left on the terminal is not known.
    const bool whole = frame_.empty() || output_->Write(frame_);
    if (!whole) writer_->Forget();
    // The size is that of the whole frame, even if the write was cut short.
    return {frame_.size(), asking && whole};
}

void TerminalScreen::ShowMessage(const std::vector<std::string>& rows) {
    message_.SetForeground(7);
    message_.Clear();
    for (std::size_t i = 0; i < rows.size() && i < static_cast<std::size_t>(ScreenRows); ++i) {
        message_.MoveCursor(1, static_cast<int>(i) + 1);
        message_.WriteText(std::string_view(rows[i]).substr(0, ScreenColumns));
    }
    // Drawn as a frame: shown again unchanged, it costs nothing.
    Draw(message_, false);
}

std::string TerminalScreen::Text(std::string_view cp437) const {
    if (writer_) return GlyphText(writer_->Codes(), cp437);
    std::string text;
    for (char c : cp437) text += AsciiStandIn(static_cast<unsigned char>(c));
    return text;
}

}  // namespace sortdemo::terminal
