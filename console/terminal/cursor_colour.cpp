#include "console/terminal/cursor_colour.h"

#include <cstring>
#include <string_view>

namespace sortdemo::terminal {

namespace {

constexpr std::string_view Grey = "rgb:aa/aa/aa";

// COLORFGBG's first field, "fg;bg" or "fg;default;bg", where it is a
// palette index of the 16 colours.
std::optional<std::string> TextIndex(const char* colorfgbg) {
    if (colorfgbg == nullptr) return std::nullopt;
    const std::string_view value(colorfgbg);
    const std::string_view fg = value.substr(0, value.find(';'));
    if (fg.empty() || fg.size() > 2 || fg.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    if (std::stoi(std::string(fg)) > 15) return std::nullopt;
    return std::string(fg);
}

// An answer goes back into the terminal's output: only as printable text.
bool Printable(const std::optional<std::string>& colour) {
    if (!colour || colour->empty()) return false;
    for (const char c : *colour)
        if (c < 0x20 || c > 0x7e) return false;
    return true;
}

std::string Filled(const std::string& set, std::string_view colour) {
    std::string code = set;
    code.replace(code.find(CursorColourWays::Marker), 1, colour);
    return code;
}

}  // namespace

CursorColourWays CursorColourWaysFor(const std::string& cs, const std::string& cr, bool speaks_osc,
                                     const char* term, const char* colorfgbg) {
    CursorColourWays ways;
    // A Cs with its colour in one place, nowhere else.
    const std::size_t at = cs.find(CursorColourWays::Marker);
    const bool cs_usable = at != std::string::npos && cs.find(CursorColourWays::Marker, at + 1) == std::string::npos;
    if (cs_usable) {
        ways.set = cs;
        ways.reset = cr;
    } else if (speaks_osc) {
        ways.set = std::string("\x1b]12;") + CursorColourWays::Marker + "\x07";
    }
    // urxvt neither answers the question nor takes a reset, but tells its
    // colours in COLORFGBG and takes a palette index as a colour: its
    // cursor, never set, is drawn in its text's colour.
    if (speaks_osc && term != nullptr && std::strncmp(term, "rxvt", 4) == 0) ways.text_index = TextIndex(colorfgbg);
    return ways;
}

CursorColourPlan PlanCursorColour(const CursorColourWays& ways, const std::optional<std::string>& cursor_answer,
                                  const std::optional<std::string>& text_answer) {
    if (ways.set.empty()) return {};
    std::string back;
    if (Printable(cursor_answer))
        back = Filled(ways.set, *cursor_answer);
    else if (Printable(text_answer))
        back = Filled(ways.set, *text_answer);
    else if (!ways.reset.empty())
        back = ways.reset;
    else if (ways.text_index)
        back = Filled(ways.set, *ways.text_index);
    else
        return {};
    return {Filled(ways.set, Grey), back};
}

}  // namespace sortdemo::terminal
