// The command line, read as GNU programs read theirs (getopt_long): --help
// (or -h) and --version answer on standard output without touching the
// terminal; --seed N chooses the bars; anything else is refused.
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

// Reads the options in order, up to "--"; a long option may be shortened
// to any unambiguous start ("--ver").  --help, -h and --version answer at
// once: the usage text, or "sortdemo X.Y.Z" and the licence, on `out`, and
// the exit status is 0, or 1 with a line on `err` when `out` cannot be
// written.  "--seed N" or "--seed=N" sets `run.Seed`.  A misused command
// line gives status 2 and ends with "Try 'sortdemo --help' for more
// information." on `err`: an unknown option, or one without the argument it
// needs, is first named by getopt_long itself on the C stream stderr (so
// `err` should be std::cerr, which is kept in step with it); a seed that is
// not a whole number or out of range, and an operand (the program takes
// none), are named on `err`.  Returns nothing when the demonstration should
// start.
std::optional<int> AnswerOptions(int argc, const char* const argv[], std::ostream& out, std::ostream& err,
                                 RunOptions& run);

}  // namespace sortdemo
