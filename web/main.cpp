// The program's entry in a web page.  When the user quits, the farewell
// screen stays with a line under it, and Enter starts the program again from
// the beginning: a fresh state, a fresh set of bars (the same again when the
// address names them).
#include "app/driver.h"
#include "console/web_console.h"

int main() {
    for (;;) {
        // The bars the page's address asks for (?seed=N&set=K), as --seed N
        // and K - 1 presses of 9 give them; each start again the same.
        sortdemo::WebConsole console(sortdemo::WebConsole::PageSeed());
        sortdemo::WebConsole::ShowEnded(false);
        sortdemo::RunDemo(console, sortdemo::WebConsole::PageFirstSet(), &console);
        console.WriteNewLine();
        console.WriteText("       Press Enter to start again.");
        sortdemo::WebConsole::ShowEnded(true);
        while (console.ReadKey().kind != sortdemo::Key::Enter) {
        }
    }
}
