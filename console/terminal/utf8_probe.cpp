/*
 * Builds the probe's byte strings and judges its reports without any I/O or state of its own, so
 * the caller must carry the first report into the second area and the verdict.
 */
#include "console/terminal/utf8_probe.h"

#include "console/terminal/terminal_input.h"

namespace sortdemo::terminal {

namespace {

constexpr int ProbeRow = TerminalInput::CursorQuestionRow;

}  // namespace

std::string Utf8FirstQuestion() { return "\x1b[" + std::to_string(ProbeRow) + ";1H\x1b[?6n\x1b[6n"; }

CursorArea Utf8FirstAnswerArea() { return CursorArea{ProbeRow, 1, 1}; }

std::string Utf8SecondQuestion(bool extended) {
    return "\xc3\xa9" +
           std::string(TerminalInput::CursorQuestion(extended ? Reply::ExtendedCursorPosition : Reply::CursorPosition));
}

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

// Two spaces cover the wider outcome; the cursor then goes home.
std::string Utf8QuestionBlanked() { return "\x1b[" + std::to_string(ProbeRow) + ";1H  \x1b[H"; }

}  // namespace sortdemo::terminal
