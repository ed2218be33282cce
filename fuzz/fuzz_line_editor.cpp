// Fuzzes ReadTextLine.  The first two bytes place the cursor
// (column, row); every later byte is one key as KeyForByte reads it,
// so each kind of key is reachable: Enter, Backspace, Esc, Ctrl-D, printable
// characters, ignored keys, and the closed input when the bytes run out.
// Lines are read until the input is closed; each one must agree with the
// model of the editing rules, on the screen as well as in the text.
#include <algorithm>
#include <cstdint>
#include <optional>

#include "fuzz/fuzz_support.h"

using namespace sortdemo;
using namespace sortdemo::fuzz;

namespace {

// Moves the model screen on by one read that started at `start`: the echo of
// the line where it was typed, blanks where characters were typed and
// erased, then the new line.  Checks the console against it, in the rows the
// read wrote to (where they stand after any scroll), and the cursor.
void CheckEcho(const WatchedConsole& con, Grid& model, int start, const EditedLine& line) {
    const auto colour = static_cast<std::uint8_t>(con.Screen().Foreground());
    for (std::size_t i = 0; i < line.longest; ++i) {
        model[start + static_cast<int>(i)] = Cell{i < line.text.size() ? static_cast<unsigned char>(line.text[i])
                                                                        : static_cast<unsigned char>(' '),
                                                  colour};
    }
    int cursor = start + static_cast<int>(line.text.size());
    int scrolls = 0;
    int from = RowStart(start);
    int to = std::min(NextRowStart(start + static_cast<int>(line.longest)), Cells);
    if (line.by_enter) {
        if (RowOf(cursor) == Console::Rows) {
            ScrollUp(model, colour);
            scrolls = 1;
            cursor = Cells - Console::Columns;
            from = std::max(from - Console::Columns, 0);
            to = Cells;
        } else {
            cursor = NextRowStart(cursor);
        }
    }
    const std::string context = "line \"" + line.text + "\" from column " + std::to_string(start % 80 + 1) +
                                ", row " + std::to_string(RowOf(start));
    if (con.scrolls != scrolls) {
        Fail(context + ": the screen scrolled " + std::to_string(con.scrolls) + " times, expected " +
             std::to_string(scrolls));
    }
    con.CheckGrid(model, context, from, to);
    if (con.CursorPos() != cursor) {
        Fail(context + ": cursor at column " + std::to_string(con.CursorColumn()) + ", row " +
             std::to_string(con.CursorRow()) + ", expected column " + std::to_string(cursor % 80 + 1) + ", row " +
             std::to_string(RowOf(cursor)));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    WatchedConsole con;
    con.MoveCursor(1 + data[0] % Console::Columns, 1 + data[1] % Console::Rows);
    const std::string_view keys(reinterpret_cast<const char*>(data) + 2, size - 2);
    TypeBytes(con, keys);
    // What the screen should hold.
    Grid model = BlankGrid(static_cast<std::uint8_t>(con.Screen().Foreground()));

    std::size_t at = 0;
    for (;;) {
        const EditedLine want = EditLine(keys, at);
        const int start = con.CursorPos();
        con.scrolls = 0;

        std::optional<std::string> got;
        try {
            got = ReadTextLine(con);
        } catch (const EndOfInput&) {
        }

        if (got.has_value() != want.by_enter) {
            Fail(got ? "ReadTextLine returned \"" + *got + "\" where the input ends"
                     : "ReadTextLine threw EndOfInput where \"" + want.text + "\" ends with Enter");
        }
        if (got && got->size() > static_cast<std::size_t>(Console::MaxLineLength)) {
            Fail("line of " + std::to_string(got->size()) + " characters");
        }
        if (got && *got != want.text) Fail("ReadTextLine returned \"" + *got + "\", expected \"" + want.text + "\"");
        if (con.KeysLeft() != keys.size() - want.next) {
            Fail("ReadTextLine left " + std::to_string(con.KeysLeft()) + " keys, expected " +
                 std::to_string(keys.size() - want.next));
        }
        con.CheckCursorOnScreen();
        // An echo that reaches the last cell scrolls the screen under the
        // positions the editor has noted; such a read is not modelled, and
        // the model starts again from the screen as it stands.
        if (start + static_cast<int>(want.longest) < Cells) {
            CheckEcho(con, model, start, want);
        } else {
            model = con.Snapshot();
        }

        at = want.next;
        if (!got && at == keys.size()) break;
    }
    // Nothing was written outside the echoes.
    con.CheckGrid(model, "the whole screen at the end");
    return 0;
}
