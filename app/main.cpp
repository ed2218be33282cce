#include <cstdio>
#include <iostream>
#include <string>

#include "app/driver.h"
#include "app/options.h"
#include "console/terminal_console.h"

int main(int argc, char* argv[]) {
    if (const auto status = sortdemo::AnswerOptions(argc, argv, std::cout, std::cerr)) return *status;
    std::string problem;
    if (!sortdemo::TerminalConsole::CanRun(problem)) {
        std::fprintf(stderr, "sortdemo: %s\n", problem.c_str());
        return 1;
    }
    sortdemo::TerminalConsole console;
    return sortdemo::RunDemo(console);
}
