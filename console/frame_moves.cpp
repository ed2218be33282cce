// The frame writer's cursor moves: to a cell by the fewest bytes of the
// codes the terminal has, from where the cursor is if that is known.
#include <string>

#include "console/frame_writer.h"

namespace sortdemo {

// The cheapest of `best` (which may be null) and the moves along the
// cursor's row to column `target`.
const std::string* FrameWriter::Across(int target, const std::string* best) const {
    const auto consider = [&best](const std::string& move) {
        if (!move.empty() && (best == nullptr || move.size() < best->size())) best = &move;
    };
    if (target == 1) consider(codes_.to_line_start);
    consider(codes_.column[static_cast<std::size_t>(target)]);
    if (col_ != Unknown && target > col_) consider(codes_.forward[static_cast<std::size_t>(target - col_)]);
    if (col_ != Unknown && target < col_) consider(codes_.backward[static_cast<std::size_t>(col_ - target)]);
    return best;
}

// `col` counts from 0, `row` from 1; `want` is the row as it should be.
void FrameWriter::MoveTo(const Cell* want, int col, int row, std::string& out) {
    const int target = col + 1;
    if (row_ == row && col_ == target) return;
    const std::string* best = &codes_.move[static_cast<std::size_t>((row - 1) * ScreenColumns + col)];
    if (row_ == row) {
        best = Across(target, best);
        if (col_ != Unknown && target > col_) {
            // The cells on the way show what they should already; writing
            // them again in the pen as it is may be shorter than a move.
            const Cell* have = shown_.data() + static_cast<std::size_t>((row - 1) * ScreenColumns);
            std::size_t bytes = 0;
            int k = col_ - 1;
            for (; k < col; ++k) {
                const Cell& cell = want[k];
                if (!Alike(have[k], cell) || !Rewritable(cell)) break;
                bytes += GlyphOf(cell).size();
                if (bytes >= best->size()) break;
            }
            if (k == col) {
                for (k = col_ - 1; k < col; ++k) out += GlyphOf(want[k]);
                Inked(col_ - 1, col - (col_ - 1), row);
                col_ = target;
                return;
            }
        }
        out += *best;
        col_ = target;
        return;
    }
    // Rows down by line feeds (which keep the column), or up, or to the
    // row addressed, then along the row, where that is shorter than the
    // address of the cell.
    if (row_ != Unknown) {
        const int down = row - row_;
        const std::string* vertical = nullptr;
        int times = 1;
        if (down > 0 && down <= 4 && !codes_.line_down.empty()) {
            vertical = &codes_.line_down;
            times = down;
        } else if (down < 0 && !codes_.up[static_cast<std::size_t>(-down)].empty()) {
            vertical = &codes_.up[static_cast<std::size_t>(-down)];
        }
        const std::string& to_row = codes_.row[static_cast<std::size_t>(row)];
        if (!to_row.empty() && (vertical == nullptr || to_row.size() < vertical->size() * static_cast<std::size_t>(times))) {
            vertical = &to_row;
            times = 1;
        }
        const std::string* along = col_ == target ? nullptr : Across(target, nullptr);
        if (vertical != nullptr && (col_ == target || along != nullptr)) {
            const std::size_t bytes = vertical->size() * static_cast<std::size_t>(times) + (along ? along->size() : 0);
            if (bytes < best->size()) {
                for (int i = 0; i < times; ++i) out += *vertical;
                if (along != nullptr) out += *along;
                col_ = target;
                row_ = row;
                return;
            }
        }
    }
    out += *best;
    col_ = target;
    row_ = row;
}

// Whether the cell can be written with the pen and character set as they
// are.
bool FrameWriter::Rewritable(const Cell& cell) const {
    if (pen_ == NoPen) return false;
    if (Blank(cell) && codes_.blanks_alike) return PenBack(pen_) == 0;
    if (Pen(cell.colour, BackOf(cell)) != pen_) return false;
    if (codes_.enter_line_drawing.empty() || Blank(cell)) return true;
    return line_drawing_ == (codes_.glyphs[cell.code].line_drawing ? 1 : 0);
}

}  // namespace sortdemo
