// The command line: --help (or -h) and --version answer on standard output
// without touching the terminal; --seed N chooses the bars; every other
// argument is ignored.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>

namespace sortdemo {

// The program's version, from the build.
const char* ProgramVersion();

// The largest seed --seed takes.
inline constexpr std::uint32_t MaxSeed = 0xFFFFFFFFu;

// What the command line asks of the demonstration.
struct RunOptions {
    // The random source's seed: the same seed draws the same sets of bars
    // in the same order.  Without one the host chooses it, differently
    // every run.
    std::optional<std::uint32_t> Seed;
};

// Reads the arguments from the first to "--" in order.  --help, -h and
// --version answer at once: the usage text or "sortdemo X.Y.Z" on `out`,
// and the exit status is 0, or 1 with a line on `err` when `out` cannot be
// written.  "--seed N" or "--seed=N" sets `run.Seed`; a seed that is
// missing, not a whole number or out of range gives status 2 with two lines
// on `err`, as a command-line program says it was misused.  Returns nothing
// when the demonstration should start.
std::optional<int> AnswerOptions(int argc, const char* const argv[], std::ostream& out, std::ostream& err,
                                 RunOptions& run);

}  // namespace sortdemo
