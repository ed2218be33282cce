// The command line: --help (or -h) and --version answer on standard output
// without touching the terminal; every other argument is ignored.
#pragma once

#include <optional>
#include <ostream>

namespace sortdemo {

// The program's version, from the build.
const char* ProgramVersion();

// Answers the first of --help, -h and --version among the arguments (none
// after "--"): writes the usage text or "sortdemo X.Y.Z" to `out` and
// returns the exit status, 0, or 1 with a line on `err` when `out` cannot
// be written.  Returns nothing when the demonstration should start.
std::optional<int> AnswerOptions(int argc, const char* const argv[], std::ostream& out, std::ostream& err);

}  // namespace sortdemo
