/*
 * Builds the title box and its shadow as strings, one per row, and writes them to the console for
 * both the menu and the exit screen. The row builders leave out the line end, which the drawing
 * loops add. The menu only reads the demo's state and returns the number typed; RunDemo passes
 * that to DoChoice and draws again, so a changed setting or time shows at the next menu.
 */
#include "app/menu.h"

#include "console/line_editor.h"

namespace sortdemo {

namespace {

constexpr char Indent[] = "       ";
// One CP437 byte each, so a row's length in bytes is also its width in columns.
constexpr char TopLeft = '\xC9', TopRight = '\xBB', BottomLeft = '\xC8', BottomRight = '\xBC';
constexpr char Horizontal = '\xCD', Vertical = '\xBA', Shade = '\xB0';
// Columns between the two side borders; the text rows must be padded to it by hand.
constexpr std::size_t InnerWidth = 61;

std::string TitleTopBorder() {
    // The one-character string makes this a concatenation: Indent + TopLeft would be pointer
    // arithmetic.
    return Indent + std::string(1, TopLeft) + std::string(InnerWidth, Horizontal) + TopRight;
}

std::string TitleRow() {
    // 26 characters of title and 35 spaces make the 61 inside; a longer title needs fewer spaces.
    return Indent + std::string(1, Vertical) + "  ZELKOR Sort Demo Program" + std::string(35, ' ') + Vertical +
           Shade;
}

std::string SubtitleRow() {
    return Indent + std::string(1, Vertical) + "   Shareware demo code to demonstrate Bubble sort routine.   " +
           Vertical + Shade;
}

std::string TitleBottomBorder() {
    return Indent + std::string(1, BottomLeft) + std::string(InnerWidth, Horizontal) + BottomRight + Shade;
}

// One column right of the box: its borders span columns 8 to 70, the shadow 9 to 71, ending under
// the shade at the right of the rows above.
std::string TitleShadowRow() { return std::string(8, ' ') + std::string(InnerWidth + 2, Shade); }

// The blank box row the exit screen puts between the subtitle and the
// bottom border.
std::string BlankBoxRow() { return Indent + std::string(1, Vertical) + std::string(InnerWidth, ' ') + Vertical + Shade; }

}  // namespace

void DrawTitleBox(Demo& demo) {
    Console& con = demo.Con;
    for (const std::string& row : {TitleTopBorder(), TitleRow(), SubtitleRow(), TitleBottomBorder(), TitleShadowRow()}) {
        con.WriteText(row);
        con.WriteNewLine();
    }
}

void ShowExitScreen(Demo& demo) {
    Console& con = demo.Con;
    con.GiveScreenBack();
    con.ClearScreen();
    for (const std::string& row : {TitleTopBorder(), TitleRow(), SubtitleRow(), BlankBoxRow(), TitleBottomBorder(),
                                   TitleShadowRow(), std::string(), std::string("       Program Ended. Have a nice day!")}) {
        con.WriteText(row);
        con.WriteNewLine();
    }
}

std::int16_t ShowMenu(Demo& demo) {
    const DemoState& s = demo.State;
    Console& con = demo.Con;
    auto line = [&con](const char* text) {
        con.WriteText(text);
        con.WriteNewLine();
    };
    con.SetForeground(15);
    con.ClearScreen();
    DrawTitleBox(demo);
    con.WriteNewLine();
    line("       Sort Method:           Sort Time (Seconds):");
    con.WriteText("       1) Bubble Sort         ");
    con.WriteFixed(s.BubbleTime, 5, 5);
    con.WriteNewLine();
    con.WriteText("       2) Brute Force Bubble  ");
    con.WriteFixed(s.BruteTime, 5, 5);
    con.WriteNewLine();
    line("                     ");
    line("       Options:");
    con.WriteText("       8) Enable Sound = ");
    con.WriteFlag(s.SoundOn);
    con.WriteNewLine();
    line("       9) Reinitialize Sort Array");
    con.WriteText("       10) Set Delay Value (Setting = ");
    con.WriteInteger(s.DelayMs);
    con.WriteText(" ms)");
    con.WriteNewLine();
    con.WriteNewLine();
    con.WriteText("       Choose a sorting routine, Enter 0 to Quit: ");
    if (!s.NoToneDevice) return ReadInteger(con);

    // Row 18, below where the number is typed, until it has been typed.
    constexpr std::string_view Notice =
        "       No audio device: the tones are silent, each exchange still takes 60 ms.";
    const int col = con.CursorColumn(), row = con.CursorRow();
    con.MoveCursor(1, 18);
    con.WriteText(Notice);
    con.MoveCursor(col, row);
    const std::int16_t choice = ReadInteger(con);
    // Saved again because typing moved the cursor, and AskSound and AskDelay write their prompts
    // from where it was left.
    const int after_col = con.CursorColumn(), after_row = con.CursorRow();
    con.MoveCursor(1, 18);
    // Blanks exactly the notice's 78 columns.
    con.WriteText(std::string(Notice.size(), ' '));
    con.MoveCursor(after_col, after_row);
    return choice;
}

}  // namespace sortdemo
