/*
 * Turns a run into an exit status. Arguments that answer by themselves end it before the terminal
 * is looked at; otherwise the console is built on descriptors 0 and 1 with the seed from the
 * options and handed to RunDemo.
 */
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>

#include "app/driver.h"
#include "app/options.h"
#include "console/terminal/fd_io.h"
#include "console/terminal/terminal_console.h"

int main(int argc, char* argv[]) {
    sortdemo::terminal::OpenClosedStandardDescriptors();
    sortdemo::RunOptions options;
    if (const auto status = sortdemo::AnswerOptions(argc, argv, std::cout, std::cerr, options)) return *status;
    std::string problem;
    if (!sortdemo::TerminalConsole::CanRun(problem)) {
        // CanRun has put the reason in problem, so the user gets one line and status 1, as for an
        // exception below.
        std::fprintf(stderr, "sortdemo: %s\n", problem.c_str());
        return 1;
    }
    try {
        // The console gives back whatever it took before anything it
        // throws gets here, standard error included.
        sortdemo::TerminalConsole console(0, 1, options.Seed);
        return sortdemo::RunDemo(console);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "sortdemo: %s\n", error.what());
        return 1;
    }
}
