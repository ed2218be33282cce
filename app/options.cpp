#include "app/options.h"

#include <getopt.h>

#include <string>
#include <vector>

#ifndef SORTDEMO_VERSION
#error "SORTDEMO_VERSION must be defined by the build"
#endif

namespace sortdemo {

namespace {

constexpr char Usage[] =
    "Usage: sortdemo [--seed N] [--help | --version]\n"
    "\n"
    "A full-screen demonstration of the bubble sort: 45 coloured bars under a\n"
    "menu, two sort methods animated exchange by exchange, and each method's\n"
    "run time in the menu.\n"
    "\n"
    "At the menu, type a number and Enter:\n"
    "  1   Bubble Sort\n"
    "  2   Brute Force Bubble\n"
    "  8   sound on or off (a tone for every exchange)\n"
    "  9   a new set of bars\n"
    "  10  the pause after every drawn row, in milliseconds\n"
    "  0   leave\n"
    "\n"
    "Esc during a sort stops it and brings back the menu; the method keeps the\n"
    "time it had.  Other keys that control a sort:\n"
    "  Space, p  pause it, and go on from where it stopped; a pause is not timed\n"
    "  Right, n  make the next exchange and stay paused (pauses a running sort)\n"
    "  Left, b   take the last exchange back, as far as the start, and stay\n"
    "            paused; going on makes the same exchanges again\n"
    "  +, -      a shorter or longer pause after every drawn row, along 0, 1, 2,\n"
    "            5, 10, 20, 50, 100, 200 and 500 ms; the menu keeps the new one\n"
    "  c         show or hide the pass, comparisons and exchanges so far\n"
    "Paused, the two bars compared last are marked.  Any other key typed during\n"
    "a sort is read at its completion prompt.  Ctrl-C leaves at any moment and\n"
    "Ctrl-Z suspends; the terminal is given back as it was found.\n"
    "\n"
    "The terminal must show 80 columns by 24 rows: below 50 rows the chart is\n"
    "drawn at half height, two bars a row (terminals without UTF-8 need all\n"
    "80 columns by 50 rows).  A smaller window is asked to grow that far (xterm,\n"
    "VTE-based terminals and others allow it) and is asked for its own size\n"
    "again on the way out; where that does not work, the program says so and\n"
    "waits until the window is large enough, or the font smaller.\n"
    "\n"
    "Sound needs an audio device that SDL can open (SDL_AUDIODRIVER chooses\n"
    "the driver); without one a sort still takes its time for every tone.\n"
    "\n"
    "Options:\n"
    "  --seed N    draw the bars from seed N, a whole number from 0 to\n"
    "              4294967295: the same N gives the same sets of bars in the\n"
    "              same order, 9 drawing the next; without it every run\n"
    "              draws differently\n"
    "  -h, --help  show this text and leave\n"
    "  --version   show the version and the licence and leave\n"
    "\n"
    "See sortdemo(6) for more.\n";

// A seed as --seed takes it: decimal digits alone, at most MaxSeed.
std::optional<std::uint32_t> ParseSeed(const char* text) {
    // Without this, the loop would see no digit and return 0, making an empty seed the same as
    // seed 0.
    if (*text == '\0') return std::nullopt;
    std::uint64_t value = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        // Signs, spaces and letters all end here, so "+5" and "1e3" are refused, while "007" is
        // read as 7.
        if (*c < '0' || *c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(*c - '0');
        // Checked after every digit, so value is at most MaxSeed before the next multiplication
        // and 64 bits cannot overflow, however long the text. For 4294967296, nine digits give
        // 429496729, and the last one makes 4294967296, one too many.
        if (value > MaxSeed) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

// The line after every complaint about the command line, and the status a
// misused command-line program ends with.
int Misused(std::ostream& err) {
    err << "Try 'sortdemo --help' for more information.\n";
    return 2;
}

int Misused(std::ostream& err, const std::string& problem) {
    err << "sortdemo: " << problem << "\n";
    return Misused(err);
}

// The version and the licence, as GNU programs give them.
void WriteVersion(std::ostream& out) {
    out << "sortdemo " << ProgramVersion() << "\n"
        << "Copyright (C) 2026 the sortdemo developers\n"
        << "License MIT: the MIT (Expat) licence <https://spdx.org/licenses/MIT.html>.\n"
        << "This is free software: you are free to change and redistribute it.\n"
        << "There is NO WARRANTY, to the extent permitted by law.\n";
}

int Answer(std::ostream& out, std::ostream& err, bool help) {
    if (help) {
        out << Usage;
    } else {
        WriteVersion(out);
    }
    // A full disk or a closed pipe on standard output is this run's failure.
    out.flush();
    if (!out) {
        err << "sortdemo: cannot write to standard output\n";
        return 1;
    }
    return 0;
}

enum OptionCode : int { HelpCode = 'h', VersionCode = 256, SeedCode };

}  // namespace

// The build has to define the macro as a quoted string, since it is returned as a const char*.
const char* ProgramVersion() { return SORTDEMO_VERSION; }

std::optional<int> AnswerOptions(int argc, const char* const argv[], std::ostream& out, std::ostream& err,
                                 RunOptions& run) {
    // getopt_long reorders the pointers it is given, and names the program
    // by the first in its messages: it gets a copy of them, starting with
    // the program's own name whatever path it was started by.
    char name[] = "sortdemo";
    std::vector<char*> args{name};
    for (int i = 1; i < argc; ++i) args.push_back(const_cast<char*>(argv[i]));
    const int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    static constexpr option Long[] = {
        {"help", no_argument, nullptr, HelpCode},
        {"version", no_argument, nullptr, VersionCode},
        {"seed", required_argument, nullptr, SeedCode},
        {nullptr, 0, nullptr, 0},
    };
    // 0 starts a new scan, however many came before.
    optind = 0;
    opterr = 1;
    for (;;) {
        const int code = getopt_long(count, args.data(), "h", Long, nullptr);
        if (code == -1) break;
        switch (code) {
            case HelpCode: return Answer(out, err, true);
            case VersionCode: return Answer(out, err, false);
            case SeedCode:
                run.Seed = ParseSeed(optarg);
                if (!run.Seed)
                    return Misused(err, "--seed takes a whole number from 0 to " + std::to_string(MaxSeed) +
                                            ", not '" + optarg + "'");
                break;
            default:
                // getopt_long has said what was wrong on standard error
                // (stderr, unbuffered), in its own words.
                return Misused(err);
        }
    }
    // The program takes no operands; getopt_long has put them last.
    if (optind < count) {
        return Misused(err, std::string("extra operand '") + args[static_cast<std::size_t>(optind)] + "'");
    }
    return std::nullopt;
}

}  // namespace sortdemo
