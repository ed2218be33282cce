#include "console/terminal/utf8_probe.h"

namespace sortdemo::terminal {

std::string Utf8FirstQuestion() { return "\x1b[H\x1b[6n"; }

std::string Utf8SecondQuestion() { return "\xc3\xa9\x1b[6n"; }

std::optional<bool> Utf8Answer(const Reply& before, const Reply& after) {
    if (before.kind != Reply::CursorPosition || after.kind != Reply::CursorPosition || before.rows != after.rows)
        return std::nullopt;
    const int width = after.columns - before.columns;
    if (width == 1) return true;
    if (width == 2) return false;
    return std::nullopt;
}

std::string Utf8QuestionBlanked() { return "\x1b[H  \x1b[H"; }

}  // namespace sortdemo::terminal
