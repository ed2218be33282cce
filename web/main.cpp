// The program's entry in a web page.  When the user quits, the farewell
// screen stays with a line under it, and Enter starts the program again from
// the beginning: a fresh state, a fresh set of bars.
#include "app/driver.h"
#include "console/web_console.h"

int main() {
    for (;;) {
        sortdemo::WebConsole console;
        sortdemo::WebConsole::ShowEnded(false);
        sortdemo::RunDemo(console);
        console.WriteNewLine();
        console.WriteText("       Press Enter to start again.");
        sortdemo::WebConsole::ShowEnded(true);
        while (console.ReadKey().kind != sortdemo::Key::Enter) {
        }
    }
}
