#include "console/terminal/terminfo.h"

#include <term.h>

#include <cstdlib>
#include <cstring>

#include "console/cp437.h"

namespace sortdemo::terminal {

namespace {

const char* Capability(const char* name) {
    const char* value = tigetstr(name);
    return (value == nullptr || value == reinterpret_cast<const char*>(-1)) ? nullptr : value;
}

// A string without its padding, `$<` milliseconds, `*` or `/`, and `>`, as
// tputs reads it; anything else that starts with `$<` is text.  No terminal
// the program draws on needs padding, and tputs sleeps for padding that an
// entry makes mandatory (`/`) where it has no pad character (xterm's npc):
// ncurses would sleep for each of the 4000 cursor addresses loaded.
std::string Put(const char* value) {
    std::string out;
    for (const char* c = value; c != nullptr && *c != '\0'; ++c) {
        if (c[0] == '$' && c[1] == '<') {
            const char* end = c + 2;
            while ((*end >= '0' && *end <= '9') || *end == '.') ++end;
            const bool number = end > c + 2;
            while (*end == '*' || *end == '/') ++end;
            if (number && *end == '>') {
                c = end;
                continue;
            }
        }
        out += *c;
    }
    return out;
}

std::string Expand(const char* name) { return Put(Capability(name)); }

// A capability with its parameters filled in; empty if there is none.
template <typename... Params>
std::string ExpandWith(const char* name, Params... params) {
    const char* value = Capability(name);
    return value ? Put(tiparm(value, params...)) : std::string();
}

// Loads $TERM's entry as the current terminal, for the length of a call;
// nothing of it is kept after.
class TermEntry {
public:
    explicit TermEntry(int fd) {
        const char* term = std::getenv("TERM");
        int error = 0;
        saved_ = cur_term;
        loaded_ = term != nullptr && *term != '\0' && setupterm(term, fd, &error) == 0;
    }
    ~TermEntry() {
        if (loaded_) del_curterm(cur_term);
        set_curterm(saved_);
    }
    TermEntry(const TermEntry&) = delete;
    TermEntry& operator=(const TermEntry&) = delete;
    bool Loaded() const { return loaded_; }

private:
    TERMINAL* saved_ = nullptr;
    bool loaded_ = false;
};

}  // namespace

bool CheckTerminal(std::string& problem, int out_fd) {
    const char* term = std::getenv("TERM");
    if (term == nullptr || *term == '\0') {
        problem = "TERM is not set; set it to the type of your terminal, such as xterm-256color.";
        return false;
    }
    const TermEntry entry(out_fd);
    if (!entry.Loaded()) {
        problem = std::string("the terminal type '") + term +
                  "' is not known here; set TERM to the type of your terminal, such as xterm-256color.";
        return false;
    }
    if (Capability("cup") == nullptr) {
        problem = std::string("the terminal type '") + term +
                  "' cannot move the cursor; this program needs a terminal with cursor addressing, such as "
                  "xterm-256color.";
        return false;
    }
    return true;
}

std::optional<TerminalStrings> TerminalStrings::Load(int out_fd) {
    const TermEntry entry(out_fd);
    if (!entry.Loaded()) return std::nullopt;
    TerminalStrings s;
    s.enter_alternate = Expand("smcup");
    s.leave_alternate = Expand("rmcup");
    s.clear = Expand("clear");
    s.plain = Expand("sgr0") + Expand("op");
    s.show_cursor = Expand("cnorm");
    const char* term = std::getenv("TERM");
    const bool speaks_osc = term == nullptr || std::strncmp(term, "linux", 5) != 0;
    if (speaks_osc) s.cursor_colour_query = "\x1b]12;?\x07\x1b]10;?\x07";
    const char marker[] = {CursorColourWays::Marker, '\0'};
    const std::string cs = speaks_osc ? ExpandWith("Cs", marker) : std::string();
    s.cursor_colour = CursorColourWaysFor(cs, cs.empty() ? std::string() : Expand("Cr"), speaks_osc, term,
                                          std::getenv("COLORFGBG"));
    const bool claims_xterm = term != nullptr && std::strncmp(term, "xterm", 5) == 0;
    if (Capability("tsl") != nullptr && Capability("fsl") != nullptr) {
        s.title_start = Expand("tsl");
        s.title_end = Expand("fsl");
        s.title_clear = Expand("dsl");
    } else if (claims_xterm) {
        s.title_start = "\x1b]2;";
        s.title_end = "\x07";
    }
    if (!s.title_start.empty() && s.enter_alternate.find("\x1b[22;") == std::string::npos) {
        s.title_push = "\x1b[22;0t";
        s.title_pop = "\x1b[23;0t";
    }
    return s;
}

namespace {

// The pen: the PC's 16 colours as the terminal has them, on black or on
// one of them; and
// whether an erase blanks in that black: where the pen sets no background,
// or where the terminal's own is black, whether it erases in the pen's
// background (bce) or its own.  NO_COLOR, set and not empty, asks for no
// colours: the pen is then that of a terminal without them.
void LoadPen(ScreenCodes& codes, const TerminalSeen& seen) {
    const char* no_colour = std::getenv("NO_COLOR");
    const int colours = no_colour != nullptr && *no_colour != '\0' ? 0 : tigetnum("colors");
    const bool ansi = Capability("setaf") != nullptr;
    // setf and setb number the colours as the PC does.
    const bool pc_order = !ansi && Capability("setf") != nullptr;
    std::string black;
    if (colours >= 8 && (ansi || pc_order)) black = ExpandWith(ansi ? "setab" : "setb", 0);
    codes.reset = Expand("sgr0") + black;
    codes.bold = Expand("bold");
    // Where the terminal has 8 colours, or none, colours 8 to 15 are bold.
    codes.bright_as_bold = colours < 16 || !(ansi || pc_order);
    codes.erase_paints_pen = black.empty() || seen.black_background;
    if (colours < 8 || !(ansi || pc_order)) return;
    // Backgrounds 8 to 15 as 0 to 7 where the terminal has only 8.
    for (int c = 0; c < 16; ++c) {
        const int pc = colours >= 16 ? c : c & 7;
        codes.foreground[static_cast<std::size_t>(c)] =
            ansi ? ExpandWith("setaf", PcToAnsiColour(pc)) : ExpandWith("setf", pc);
        codes.background[static_cast<std::size_t>(c)] =
            ansi ? ExpandWith("setab", PcToAnsiColour(pc)) : ExpandWith("setb", pc);
    }
    codes.reset += codes.foreground[7];
}

// The glyphs in UTF-8; or the box and the shade from the terminal's
// line-drawing set (acsc), everything else as ASCII.
void LoadGlyphs(ScreenCodes& codes, bool utf8) {
    const char* acsc = Capability("acsc");
    const bool line_drawing = !utf8 && acsc != nullptr && Capability("smacs") != nullptr;
    if (line_drawing) {
        codes.enter_line_drawing = Expand("smacs");
        codes.leave_line_drawing = Expand("rmacs");
    }
    const std::size_t map_length = acsc ? std::strlen(acsc) : 0;
    for (int code = 0; code < 256; ++code) {
        const auto byte = static_cast<unsigned char>(code);
        ScreenCodes::Glyph& glyph = codes.glyphs[byte];
        if (utf8) {
            glyph.bytes = Cp437GlyphUtf8(byte);
            continue;
        }
        glyph.bytes = std::string(1, AsciiStandIn(byte));
        const char name = LineDrawingChar(byte);
        for (std::size_t i = 0; line_drawing && name && i + 1 < map_length; i += 2) {
            if (acsc[i] != name) continue;
            glyph = {std::string(1, acsc[i + 1]), true};
            break;
        }
    }
}

// REP repeats the character before it; terminfo's rep writes the character
// itself first, which the writer has already written.
std::string RepeatTail(int more) {
    const std::string with_char = ExpandWith("rep", 'x', more + 1);
    if (with_char.size() < 2 || with_char[0] != 'x' || with_char.find('x', 1) != std::string::npos) return {};
    return with_char.substr(1);
}

// A string that is one C0 control: every terminal's.
bool OneControl(const std::string& code) { return code.size() == 1 && static_cast<unsigned char>(code[0]) < 0x20; }

// REP only after the glyphs the terminal was seen to repeat: ASCII where it
// repeated an ASCII letter, a UTF-8 glyph where it repeated that glyph;
// never after one from the line-drawing set, which it was not asked.
void MarkRepeated(ScreenCodes& codes, const TerminalSeen& seen) {
    for (std::size_t code = 0; code < codes.glyphs.size(); ++code) {
        const ScreenCodes::Glyph& glyph = codes.glyphs[code];
        const bool ascii = glyph.bytes.size() == 1 && static_cast<unsigned char>(glyph.bytes[0]) < 0x80;
        if (glyph.line_drawing)
            codes.repeats[code] = false;
        else if (ascii)
            codes.repeats[code] = seen.repeats_ascii;
        else
            codes.repeats[code] = seen.repeats_glyph[code];
    }
}

}  // namespace

std::optional<ScreenCodes> LoadScreenCodes(int out_fd, bool utf8, const TerminalSeen& seen) {
    const TermEntry entry(out_fd);
    if (!entry.Loaded() || Capability("cup") == nullptr) return std::nullopt;
    ScreenCodes codes;
    codes.move.reserve(ScreenColumns * ScreenRows);
    for (int row = 0; row < ScreenRows; ++row)
        for (int col = 0; col < ScreenColumns; ++col) codes.move.push_back(ExpandWith("cup", row, col));
    LoadPen(codes, seen);
    // The erases of a VT100 (and ECH of a VT220), only where they blank in
    // the screen's black.
    const bool erases = codes.erase_paints_pen && seen.conformance >= 1;
    codes.erase_paints_pen = erases;
    for (int n = 1; n <= ScreenColumns; ++n) {
        const auto i = static_cast<std::size_t>(n);
        if (seen.to_column) codes.column[i] = ExpandWith("hpa", n - 1);
        if (seen.along) codes.forward[i] = ExpandWith("cuf", n);
        if (seen.back) codes.backward[i] = ExpandWith("cub", n);
        if (erases && seen.conformance >= 62) codes.erase_cells[i] = ExpandWith("ech", n);
        codes.repeat[i] = RepeatTail(n);
    }
    for (int n = 1; n <= ScreenRows; ++n) {
        if (seen.up_row) codes.up[static_cast<std::size_t>(n)] = ExpandWith("cuu", n);
        if (seen.to_row) codes.row[static_cast<std::size_t>(n)] = ExpandWith("vpa", n - 1);
    }
    const std::string forward1 = Expand("cuf1");
    const std::string backward1 = Expand("cub1");
    const std::string up1 = Expand("cuu1");
    if (seen.along && !forward1.empty()) codes.forward[1] = forward1;
    if ((seen.back || OneControl(backward1)) && !backward1.empty()) codes.backward[1] = backward1;
    if (seen.up_row && !up1.empty()) codes.up[1] = up1;
    codes.to_line_start = Expand("cr");
    if (const std::string down = Expand("cud1"); OneControl(down)) codes.line_down = down;
    if (erases) codes.erase_line = Expand("el");
    LoadGlyphs(codes, utf8);
    MarkRepeated(codes, seen);
    // The line-drawing set is made ready once, where the screen is cleared.
    codes.clear = (codes.enter_line_drawing.empty() ? "" : Expand("enacs")) + (erases ? Expand("clear") : "");
    codes.hide_cursor = Expand("civis");
    codes.show_cursor = Expand("cnorm");
    codes.scrolls_at_last_cell = tigetflag("am") == 1 && tigetflag("xenl") != 1;
    // The scroll region in the codes the probe saw work, where the blank
    // rows it brings in are black as an erase's.
    if (seen.scrolls_region && erases) AddScrollRegion(codes);
    return codes;
}

}  // namespace sortdemo::terminal
