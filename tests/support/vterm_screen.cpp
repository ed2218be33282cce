/*
 * Feeds a program's output through a capability filter into libvterm and lets tests read back what
 * a terminal would then show. Bytes go from Feed to the filter, then to libvterm, which updates
 * its own cells and calls the static callbacks with the VtermScreen as user. The callbacks keep
 * what libvterm does not store for the caller: modes, titles, cursor colour, scrolled-off rows and
 * replies. The read methods take 1-based positions and ask libvterm for cells by 0-based ones.
 */
#include "tests/support/vterm_screen.h"

#include <vterm.h>

#include <cstdint>
#include <utility>

namespace sortdemo::pty {
namespace {

// Code points take one to four bytes, with six bits in each continuation byte. For example, 0x2550
// takes the three-byte branch and gives E2 95 90.
void AppendUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// A cell's characters; the right half of a wide character adds nothing.
void AppendCellText(std::string& out, const VTermScreenCell& cell) {
    // An empty cell still takes up a column, so it must give a space or the text after it would
    // shift left.
    if (cell.chars[0] == 0) {
        out += ' ';
        return;
    }
    // This has to come before the loop, which would otherwise encode the marker as if it were a
    // character.
    if (cell.chars[0] == static_cast<uint32_t>(-1)) return;
    // The array ends at a zero only when it is not full, hence both conditions. Entries after the
    // first are combining characters.
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) AppendUtf8(out, cell.chars[i]);
}

std::string TrimRight(std::string s) {
    // For a string that is all blanks or empty the search gives npos, and npos + 1 wraps to 0, so
    // everything is erased.
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

int PaletteIndex(const VTermColor& c, bool is_default) {
    // Tested first because a default colour also carries an ordinary indexed or RGB value, which
    // would be returned instead.
    if (is_default) return DefaultColour;
    if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
    return RgbColour;
}

}  // namespace

// libvterm calls these with the screen as `user`.
struct VtermScreen::Callbacks {
    static int SetTermProp(VTermProp prop, VTermValue* val, void* user) {
        auto* s = static_cast<VtermScreen*>(user);
        if (prop == VTERM_PROP_ALTSCREEN) s->altScreen_ = val->boolean != 0;
        if (prop == VTERM_PROP_CURSORVISIBLE) s->cursorVisible_ = val->boolean != 0;
        if (prop == VTERM_PROP_TITLE) s->title_ = val->string ? val->string : "";
        return 1;
    }
    // The title stack, which libvterm does not keep.
    static int Csi(const char* leader, const long args[], int argcount, const char* intermed, char command,
                   void* user) {
        auto* s = static_cast<VtermScreen*>(user);
        // Returning 0 tells libvterm the sequence was not handled. The argcount test also guards
        // the read of args[0] below.
        if (command != 't' || leader != nullptr || intermed != nullptr || argcount < 1 || !s->emulation_.titleStack)
            return 0;
        const long op = CSI_ARG(args[0]);
        if (op == 22) {
            // A push copies the title and leaves it showing; a pop on an empty stack changes
            // nothing.
            s->titles_.push_back(s->title_);
        } else if (op == 23 && !s->titles_.empty()) {
            s->title_ = s->titles_.back();
            s->titles_.pop_back();
        }
        return 1;
    }
    static int PushLine(int cols, const VTermScreenCell* cells, void* user) {
        std::string line;
        for (int i = 0; i < cols; ++i) AppendCellText(line, cells[i]);
        // Trimmed the same way as RowText, so a scrolled-off row compares equal to its text while
        // it was on screen.
        static_cast<VtermScreen*>(user)->scrollback_.push_back(TrimRight(std::move(line)));
        return 1;
    }
    static void Output(const char* bytes, size_t len, void* user) { static_cast<VtermScreen*>(user)->answer_(bytes, len); }
    // The colours, which libvterm neither answers nor keeps.
    static int Osc(const char* command, size_t len, void* user) {
        auto* s = static_cast<VtermScreen*>(user);
        // The bytes come with a length and need not end in a zero, so the string is built from
        // both.
        const std::string osc(command, len);
        using Answers = Emulation::ColourAnswers;
        const Answers answers = s->emulation_.colourAnswers;
        const bool asked_text = osc == "10;?" && answers != Answers::None;
        const bool asked_cursor = osc == "12;?" && answers == Answers::TextAndCursor;
        const bool asked_background = osc == "11;?" && answers != Answers::None;
        // These replies go straight to answer_, not through libvterm's output, so the answers
        // switch has to be tested here too.
        if (s->emulation_.answers && asked_background) {
            const std::string reply = "\x1b]11;" + s->OwnBackgroundColour() + "\x07";
            s->answer_(reply.data(), reply.size());
        } else if (s->emulation_.answers && (asked_text || asked_cursor)) {
            // The first three characters are the number and its semicolon, so "10;?" is answered
            // with "10;" and the colour.
            const std::string reply = "\x1b]" + osc.substr(0, 3) + s->OwnCursorColour() + "\x07";
            s->answer_(reply.data(), reply.size());
        } else if (osc.rfind("12;", 0) == 0 && osc != "12;?") {
            s->cursorColour_ = osc.substr(3);
        } else if (osc == "112" && s->emulation_.resetsCursorColour) {
            s->cursorColour_.clear();
        }
        return 1;
    }
};

VtermScreen::VtermScreen(int cols, int rows, Answer answer, const Emulation& emulation)
    : cols_(cols),
      rows_(rows),
      answer_(std::move(answer)),
      emulation_(emulation),
      filter_(emulation.lacks),
      title_(emulation.title) {
    vt_ = vterm_new(rows, cols);
    vterm_set_utf8(vt_, emulation.utf8 ? 1 : 0);
    // With no callback set, libvterm's own replies never reach answer_.
    if (emulation.answers) vterm_output_set_callback(vt_, &Callbacks::Output, this);
    screen_ = vterm_obtain_screen(vt_);
    if (emulation.lightDefaults) {
        VTermColor fg, bg;
        vterm_color_rgb(&fg, 0, 0, 0);
        vterm_color_rgb(&bg, 255, 255, 255);
        vterm_state_set_default_colors(vterm_obtain_state(vt_), &fg, &bg);
    }
    // Only the callbacks we need; the screen keeps its own cells either way.
    static const VTermScreenCallbacks callbacks = [] {
        VTermScreenCallbacks c{};
        c.settermprop = &Callbacks::SetTermProp;
        c.sb_pushline = &Callbacks::PushLine;
        return c;
    }();
    // libvterm keeps the pointer rather than a copy, so the table is static. All instances share
    // it, and `this` tells them apart.
    vterm_screen_set_callbacks(screen_, &callbacks, this);
    static const VTermParserCallbacks fallbacks = [] {
        VTermParserCallbacks c{};
        c.osc = &Callbacks::Osc;
        c.csi = &Callbacks::Csi;
        return c;
    }();
    // Only sequences libvterm does not handle itself arrive here; a title set by OSC comes through
    // SetTermProp instead.
    vterm_screen_set_unrecognised_fallbacks(screen_, &fallbacks, this);
    // Without this libvterm has no second buffer and the switch to the alternate screen is not
    // made.
    vterm_screen_enable_altscreen(screen_, 1);
    // libvterm needs a reset before the screen is first used; it comes last so that the callbacks
    // and default colours are in place.
    vterm_screen_reset(screen_, 1);
}

// This frees the screen as well, since screen_ belongs to vt_.
VtermScreen::~VtermScreen() { vterm_free(vt_); }

void VtermScreen::Feed(const char* bytes, std::size_t len) {
    const std::string kept = filter_.Feed(std::string_view(bytes, len));
    // Callbacks run inside this call, so replies have been passed to answer_ and titles and modes
    // are current when Feed returns.
    vterm_input_write(vt_, kept.data(), kept.size());
}

void VtermScreen::Resize(int cols, int rows) {
    cols_ = cols;
    rows_ = rows;
    // libvterm takes rows before columns, the reverse of this class. Shrinking can push rows into
    // the scrollback through PushLine.
    vterm_set_size(vt_, rows, cols);
}

std::string VtermScreen::RowText(int row) const {
    std::string line;
    if (row < 1 || row > rows_) return line;
    VTermScreenCell cell;
    for (int col = 0; col < cols_; ++col) {
        vterm_screen_get_cell(screen_, VTermPos{row - 1, col}, &cell);
        AppendCellText(line, cell);
    }
    return TrimRight(std::move(line));
}

CellInfo VtermScreen::Cell(int col, int row) const {
    CellInfo info;
    VTermScreenCell cell;
    // A position off the screen returns the default CellInfo, whose text is "", while a blank cell
    // on the screen reads " ".
    if (col < 1 || col > cols_ || row < 1 || row > rows_ ||
        !vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &cell))
        return info;
    AppendCellText(info.text, cell);
    info.fg = PaletteIndex(cell.fg, VTERM_COLOR_IS_DEFAULT_FG(&cell.fg));
    info.bg = PaletteIndex(cell.bg, VTERM_COLOR_IS_DEFAULT_BG(&cell.bg));
    info.bold = cell.attrs.bold != 0;
    return info;
}

std::string VtermScreen::ScreenText() const {
    std::string text;
    int last = rows_;
    while (last > 0 && RowText(last).empty()) --last;
    // Empty rows above the last filled one are kept: text on row 3 alone gives two bare newlines
    // and then that row. A blank screen gives "".
    for (int row = 1; row <= last; ++row) text += RowText(row) + "\n";
    return text;
}

std::string VtermScreen::OwnCursorColour() const {
    return emulation_.lightDefaults ? "rgb:0000/0000/0000" : "rgb:f0f0/f0f0/f0f0";
}

std::string VtermScreen::OwnBackgroundColour() const {
    // Must agree with the background set in the constructor: 255 in each channel is written there
    // as ffff here.
    return emulation_.lightDefaults ? "rgb:ffff/ffff/ffff" : "rgb:0000/0000/0000";
}

int VtermScreen::CursorColumn() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    // libvterm counts from 0, so its column 0 is reported as 1.
    return pos.col + 1;
}

int VtermScreen::CursorRow() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos.row + 1;
}

}  // namespace sortdemo::pty
