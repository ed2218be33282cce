#include <cstdio>
#include <string>

#include "app/driver.h"
#include "console/terminal_console.h"

int main() {
    std::string problem;
    if (!sortdemo::TerminalConsole::CanRun(problem)) {
        std::fprintf(stderr, "sortdemo: %s\n", problem.c_str());
        return 1;
    }
    sortdemo::TerminalConsole console;
    return sortdemo::RunDemo(console);
}
