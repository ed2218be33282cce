#include <cstdio>
#include <exception>
#include <string>

#include "app/driver.h"
#include "console/terminal_console.h"

int main() {
    std::string problem;
    if (!sortdemo::TerminalConsole::CanRun(problem)) {
        std::fprintf(stderr, "sortdemo: %s\n", problem.c_str());
        return 1;
    }
    try {
        // The console gives back whatever it took before anything it
        // throws gets here, standard error included.
        sortdemo::TerminalConsole console;
        return sortdemo::RunDemo(console);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "sortdemo: %s\n", error.what());
        return 1;
    }
}
