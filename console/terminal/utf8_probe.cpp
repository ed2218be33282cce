#include "console/terminal/utf8_probe.h"

#include <cstdlib>

#include "console/cp437.h"
#include "console/terminal/terminal_input.h"

namespace sortdemo::terminal {

namespace {

constexpr int ProbeRow = TerminalInput::CursorQuestionRow;

std::string At(int row, int col) { return "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H"; }

// The glyphs repeated on the probe's row, each from its own column, and
// the cells a report of each can put the cursor in.
struct RepeatQuestion {
    unsigned char code;  // 0: an ASCII letter
    int column;
};
constexpr RepeatQuestion RepeatQuestions[] = {{0, 11}, {2, 21}, {205, 31}, {176, 41}};
constexpr int RepeatSpan = 7;  // a glyph drawn two columns wide and repeated ends 6 on

// The column addressed, then moved along and back: each code that works
// adds its own move, and every set of them ends on a column of its own.
constexpr int MovesFrom = 51;
constexpr int AddressedColumn = 61;
constexpr int Forward = 4;
constexpr int Backward = 1;
// The row up, from the row below the probe's.
constexpr int UpColumn = 71;
// The row addressed, from two rows below it.
constexpr int AddressedRow = 7;
constexpr int RowColumn = 31;
constexpr CursorArea RowAnswer{AddressedRow, RowColumn, RowColumn};
// The scroll region: its rows, and where each of its three questions puts
// the cursor where the terminal has it.  A terminal without it leaves the
// cursor elsewhere in each: a row up after the reverse index, a row on
// after the line feed, far from the top left where the region did not move
// it there, a row short where the region stayed.
constexpr int RegionTop = 4;
constexpr int RegionBottom = RegionTop + 1;
constexpr int RegionFromRow = 10;  // where the cursor is before: far from the top left
constexpr int ScrollUpColumn = 21;
constexpr CursorArea RegionAnswers[] = {{RegionTop, 1, 1}, {RegionBottom, ScrollUpColumn, ScrollUpColumn},
                                        {RegionBottom + 1, 1, 1}};

// From the top left, line feeds to column 1 of `row`.
std::string LinesDownTo(int row) { return std::string(static_cast<std::size_t>(row - 1), '\n'); }

std::string Question(bool extended) {
    return std::string(TerminalInput::CursorQuestion(extended ? Reply::ExtendedCursorPosition : Reply::CursorPosition));
}

// A colour as X11 names it, rgb:r/g/b with 1 to 4 hex digits each: black
// when every part is under a tenth of its full value.
bool NamesBlack(const std::string& colour) {
    if (colour.rfind("rgb:", 0) != 0) return false;
    std::size_t at = 4;
    for (int part = 0; part < 3; ++part) {
        const std::size_t end = colour.find_first_of("/\x07\x1b", at);
        const std::string digits = colour.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (digits.empty() || digits.size() > 4 || digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            return false;
        const double full = static_cast<double>((1UL << (4 * digits.size())) - 1);
        if (static_cast<double>(std::strtoul(digits.c_str(), nullptr, 16)) >= full / 10) return false;
        if (end == std::string::npos) return part == 2;
        at = end + 1;
    }
    return true;
}

}  // namespace

std::string Utf8FirstQuestion() { return At(ProbeRow, 1) + "\x1b[?6n\x1b[6n"; }

CursorArea Utf8FirstAnswerArea() { return CursorArea{ProbeRow, 1, 1}; }

std::string Utf8SecondQuestion(bool extended) { return "\xc3\xa9" + Question(extended); }

CursorArea Utf8SecondAnswerArea(const Reply& before) {
    return CursorArea{before.rows, before.columns + 1, before.columns + 2};
}

std::optional<bool> Utf8Answer(const Reply& before, const Reply& after) {
    const bool reports = TerminalInput::IsCursorReport(before.kind) && TerminalInput::IsCursorReport(after.kind);
    if (!reports || before.rows != after.rows) return std::nullopt;
    // A first report at column 1 and a second at column 3 give 2, so not UTF-8.
    const int width = after.columns - before.columns;
    if (width == 1) return true;
    if (width == 2) return false;
    return std::nullopt;
}

std::string Utf8QuestionBlanked() {
    return At(ProbeRow, 1) + std::string(UpColumn + 1, ' ') + At(ProbeRow + 1, UpColumn) + "  \x1b[H";
}

TerminalSeen TerminalSeen::Everything() {
    TerminalSeen seen;
    seen.repeats_ascii = true;
    seen.repeats_glyph.fill(true);
    seen.to_column = seen.along = seen.back = seen.up_row = seen.to_row = seen.scrolls_region = true;
    seen.conformance = 62;
    seen.black_background = true;
    return seen;
}

std::string CodeQuestions(bool extended, bool ask_background) {
    const std::string where = Question(extended);
    std::string q;
    for (const RepeatQuestion& r : RepeatQuestions) {
        q += At(ProbeRow, r.column);
        // A glyph's UTF-8 bytes can start a control string on a terminal
        // that takes them as Latin-1 with C1 controls; ESC \ ends it.
        q += r.code == 0 ? std::string("x\x1b[2b") : Cp437GlyphUtf8(r.code) + "\x1b[2b\x1b\\";
        q += where;
    }
    q += At(ProbeRow, MovesFrom) + "\x1b[" + std::to_string(AddressedColumn) + "G\x1b[" + std::to_string(Forward) +
         "C\x1b[" + std::to_string(Backward) + "D" + where;
    q += At(ProbeRow + 1, UpColumn) + "\x1b[A" + where;
    q += At(AddressedRow + 2, RowColumn) + "\x1b[" + std::to_string(AddressedRow) + "d" + where;
    // Set, and the reverse index on its top row; the line feed on its
    // bottom row; the whole screen again, and line feeds past the bottom.
    q += At(RegionFromRow, MovesFrom) + "\x1b[" + std::to_string(RegionTop) + ";" + std::to_string(RegionBottom) +
         "r" + LinesDownTo(RegionTop) + "\x1bM" + where;
    q += At(RegionBottom, ScrollUpColumn) + "\n" + where;
    q += "\x1b[r" + LinesDownTo(RegionBottom + 1) + where;
    if (ask_background) q += "\x1b]11;?\x07";
    return q + "\x1b[c";
}

std::vector<CursorArea> CodeAnswerAreas() {
    std::vector<CursorArea> areas = {CursorArea{ProbeRow, RepeatQuestions[0].column, UpColumn},
                                     CursorArea{ProbeRow + 1, UpColumn, UpColumn}};
    areas.push_back(RowAnswer);
    areas.insert(areas.end(), std::begin(RegionAnswers), std::end(RegionAnswers));
    return areas;
}

TerminalSeen ReadCodeAnswers(const std::vector<std::optional<Reply>>& reports, int conformance,
                             const std::optional<std::string>& background) {
    TerminalSeen seen;
    const auto column = [&](std::size_t i, int row) {
        return i < reports.size() && reports[i] && reports[i]->rows == row ? reports[i]->columns : 0;
    };
    for (std::size_t i = 0; i < std::size(RepeatQuestions); ++i) {
        const RepeatQuestion& r = RepeatQuestions[i];
        const bool repeated = column(i, ProbeRow) == r.column + 3;
        if (r.code == 0)
            seen.repeats_ascii = repeated;
        else
            seen.repeats_glyph[r.code] = repeated;
    }
    const int moved = column(std::size(RepeatQuestions), ProbeRow);
    if (moved != 0) {
        const int base = moved - (moved >= AddressedColumn - Backward ? AddressedColumn : MovesFrom);
        // What is left once the address is taken off: the moves along.
        seen.to_column = moved >= AddressedColumn - Backward;
        seen.along = base == Forward || base == Forward - Backward;
        seen.back = base == -Backward || base == Forward - Backward;
    }
    seen.up_row = column(std::size(RepeatQuestions) + 1, ProbeRow) == UpColumn;
    seen.to_row = column(std::size(RepeatQuestions) + 2, AddressedRow) == RowColumn;
    seen.scrolls_region = true;
    for (std::size_t i = 0; i < std::size(RegionAnswers); ++i) {
        const CursorArea& area = RegionAnswers[i];
        const std::size_t at = std::size(RepeatQuestions) + 3 + i;
        seen.scrolls_region = seen.scrolls_region && column(at, area.row) == area.first_column;
    }
    seen.conformance = conformance;
    seen.black_background = background && NamesBlack(*background);
    return seen;
}

TerminalSeen TakeCodeAnswers(TerminalInput& input, Reply::Kind kind) {
    std::vector<std::optional<Reply>> reports;
    for (const RepeatQuestion& r : RepeatQuestions)
        reports.push_back(input.TakeCursorReport(CursorArea{ProbeRow, r.column + 1, r.column + RepeatSpan}, kind));
    reports.push_back(input.TakeCursorReport(CursorArea{ProbeRow, MovesFrom - Backward, AddressedColumn + Forward}, kind));
    std::optional<Reply> up = input.TakeCursorReport(CursorArea{ProbeRow, UpColumn, UpColumn}, kind);
    if (!up) up = input.TakeCursorReport(CursorArea{ProbeRow + 1, UpColumn, UpColumn}, kind);
    reports.push_back(up);
    reports.push_back(input.TakeCursorReport(RowAnswer, kind));
    for (const CursorArea& area : RegionAnswers) reports.push_back(input.TakeCursorReport(area, kind));
    return ReadCodeAnswers(reports, input.Conformance().value_or(0), input.BackgroundColour());
}

}  // namespace sortdemo::terminal
