// Fuzzes the number reader.  The bytes are typed as keys (KeyForByte)
// from the top left of a blank screen, so '\n' splits them into lines, and
// ReadInteger is called until the input is closed.  Each call must return
// what the model gives: the first line whose first word is a number in range,
// by a strtol-based parse, after skipping blank lines and rejected words.
// ParseInteger is also held to that parse for the raw input and its words.
#include <algorithm>
#include <cstdint>
#include <optional>

#include "fuzz/fuzz_support.h"

using namespace sortdemo;
using namespace sortdemo::fuzz;

namespace {

// What one ReadInteger call should do, read from script[from].
struct ExpectedRead {
    std::optional<std::int16_t> value;  // nullopt: EndOfInput
    std::size_t next = 0;               // the first key left unread
    int echo_start = 0;                 // where the accepted line was typed
    std::string echo;                   // the accepted line
    // No line comes near the bottom row or the last cell, so nothing may
    // scroll, and the screen can be predicted.
    bool still = true;
    int reach = 0;  // the end of the last row the call may write to
};

ExpectedRead ModelReadInteger(std::string_view script, std::size_t from, int start) {
    ExpectedRead read;
    int pos = start;
    bool notice = false;
    for (;;) {
        const EditedLine line = EditLine(script, from);
        from = line.next;
        const int end = pos + static_cast<int>(line.text.size());
        if (pos + static_cast<int>(line.longest) >= Cells || RowOf(end) == Console::Rows) read.still = false;
        // The echo, and the row below where a notice may go.
        read.reach = std::max({read.reach, NextRowStart(pos + static_cast<int>(line.longest)),
                               NextRowStart(NextRowStart(end))});
        if (!line.by_enter) {
            read.next = from;
            return read;
        }
        const std::string token = FirstToken(line.text);
        if (token.empty()) {
            // Once a notice is up, every retry starts where the rejected
            // line did; before that, blank lines move down.
            if (!notice) pos = NextRowStart(end);
            continue;
        }
        CheckParse(token);
        const ParsedInteger parsed = ReferenceParse(token);
        if (parsed.status == ParsedInteger::Ok) {
            read.value = parsed.value;
            read.next = from;
            read.echo_start = pos;
            read.echo = line.text;
            return read;
        }
        notice = true;
    }
}

void CheckParseOfWords(std::string_view bytes) {
    CheckParse(bytes);
    std::size_t begin = 0;
    while (begin <= bytes.size()) {
        std::size_t end = bytes.find_first_of(" \n", begin);
        if (end == std::string_view::npos) end = bytes.size();
        CheckParse(bytes.substr(begin, end - begin));
        begin = end + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view keys(reinterpret_cast<const char*>(data), size);
    CheckParseOfWords(keys);

    WatchedConsole con;
    TypeBytes(con, keys);
    const auto colour = static_cast<std::uint8_t>(con.Screen().Foreground());
    // What the screen should hold, while `modelled`: the echoes of the
    // accepted lines on a blank screen.
    Grid model = BlankGrid(colour);
    bool modelled = true;

    std::size_t at = 0;
    for (;;) {
        const int start = con.CursorPos();
        const ExpectedRead want = ModelReadInteger(keys, at, start);
        con.scrolls = 0;

        std::optional<std::int16_t> got;
        try {
            got = ReadInteger(con);
        } catch (const EndOfInput&) {
        }

        if (got != want.value) {
            Fail("ReadInteger gave " + (got ? std::to_string(*got) : std::string("EndOfInput")) + ", expected " +
                 (want.value ? std::to_string(*want.value) : std::string("EndOfInput")));
        }
        if (con.KeysLeft() != keys.size() - want.next) {
            Fail("ReadInteger left " + std::to_string(con.KeysLeft()) + " keys, expected " +
                 std::to_string(keys.size() - want.next));
        }
        con.CheckCursorOnScreen();
        if (want.still && con.scrolls != 0) {
            Fail("the screen scrolled " + std::to_string(con.scrolls) + " times though no line came near the bottom");
        }
        // After an accepted number the screen holds what it held before
        // plus the accepted line's echo: rejected lines and notices are
        // gone.  The check runs from the top down to the last row the call
        // may have written.
        modelled = modelled && got && want.still;
        if (modelled) {
            for (std::size_t i = 0; i < want.echo.size(); ++i) {
                model[want.echo_start + static_cast<int>(i)] = Cell{static_cast<unsigned char>(want.echo[i]), colour};
            }
            const std::string context = "after reading " + std::to_string(*got) + " from \"" + want.echo + "\"";
            con.CheckGrid(model, context, 0, std::min(want.reach, Cells));
            const int cursor = NextRowStart(want.echo_start + static_cast<int>(want.echo.size()));
            if (con.CursorPos() != cursor) {
                Fail(context + ": cursor at column " + std::to_string(con.CursorColumn()) + ", row " +
                     std::to_string(con.CursorRow()) + ", expected column 1, row " + std::to_string(RowOf(cursor)));
            }
        }

        at = want.next;
        if (!got) {
            if (at == keys.size()) break;
            // Ctrl-D ended the read with keys left: start afresh, as the
            // program would redraw its screen.
            con.ClearScreen();
            model = BlankGrid(colour);
            modelled = true;
        }
    }
    return 0;
}
