// The built program's answers to its command line, with standard input from
// /dev/null, no TERM, and standard output and error read from pipes: the
// exit status, which stream was written, and what it says.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace sortdemo::options {
namespace {

struct Outcome {
    int status = -1;  // exit status, or -1 when it did not exit normally
    std::string out;
    std::string err;
};

// Runs the program with these arguments and waits for it, at most 20 s.
// With `out_to_full`, standard output is /dev/full instead of a pipe.
Outcome RunProgram(const std::vector<std::string>& args, bool out_to_full = false) {
    std::array<int, 2> out_pipe{}, err_pipe{};
    EXPECT_EQ(pipe2(out_pipe.data(), O_CLOEXEC), 0);
    EXPECT_EQ(pipe2(err_pipe.data(), O_CLOEXEC), 0);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (out_to_full) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/full", O_WRONLY, 0);
    } else {
        posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    }
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);

    std::vector<std::string> argv_text{SORTDEMO_BINARY};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::string lang = "LANG=C.UTF-8";
    std::array<char*, 2> envp{lang.data(), nullptr};

    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, SORTDEMO_BINARY, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out_pipe[1]);
    close(err_pipe[1]);
    Outcome run;
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << SORTDEMO_BINARY;
        close(out_pipe[0]);
        close(err_pipe[0]);
        return run;
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::array<pollfd, 2> fds{pollfd{out_pipe[0], POLLIN, 0}, pollfd{err_pipe[0], POLLIN, 0}};
    std::array<std::string*, 2> sinks{&run.out, &run.err};
    int open_fds = 2;
    while (open_fds > 0 && std::chrono::steady_clock::now() < deadline) {
        if (poll(fds.data(), fds.size(), 100) <= 0) continue;
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buf[4096];
            const ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                sinks[i]->append(buf, static_cast<std::size_t>(n));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_fds;
            }
        }
    }
    for (const pollfd& p : fds) {
        if (p.fd >= 0) close(p.fd);
    }
    if (open_fds > 0) {
        ADD_FAILURE() << "the program did not finish within 20 s";
        kill(pid, SIGKILL);
    }
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    if (WIFEXITED(wstatus)) run.status = WEXITSTATUS(wstatus);
    return run;
}

const std::string VersionLine = std::string("sortdemo ") + SORTDEMO_VERSION + "\n";

std::string FirstLine(const std::string& path) {
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    EXPECT_TRUE(file.good()) << "cannot read " << path;
    return line;
}

// --version as GNU programs give it: the name and version (the line that
// scripts read), the copyright as LICENSE has it, the licence, and that
// there is no warranty.
std::string VersionText() {
    std::ifstream licence(std::string(SORTDEMO_SOURCE_DIR) + "/LICENSE");
    std::string holder;
    for (std::string line; std::getline(licence, line);)
        if (line.starts_with("Copyright (c) ")) holder = line.substr(14);
    EXPECT_NE(holder, "") << "LICENSE has no copyright line";
    return VersionLine + "Copyright (C) " + holder + "\n" +
           "License MIT: the MIT (Expat) licence <https://spdx.org/licenses/MIT.html>.\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}

// What the usage text must tell a new user.
void ExpectUsage(const std::string& text) {
    EXPECT_TRUE(text.starts_with("Usage: sortdemo")) << text;
    for (const char* needed : {"--help", "--version", "--seed N", "1   Bubble Sort", "2   Brute Force Bubble", "8   sound",
                               "0   leave", "Esc during a sort stops it", "Ctrl-C", "80 columns by 24 rows",
                               "audio device", "Space, p  pause", "Right, n  make the next exchange",
                               "Left, b   take the last exchange back", "+, -", "c         show or hide"}) {
        EXPECT_NE(text.find(needed), std::string::npos) << "missing \"" << needed << "\"";
    }
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_LT(line.size(), 80u) << "too wide for the terminal: " << line;
    }
}

// One command line and what it must give.
enum class Says { Usage, Version, NoTerminal, Misused };
struct Case {
    const char* name;
    std::vector<std::string> args;
    Says says;
    std::string problem = "";  // Misused: the first line on standard error, after "sortdemo: "
};

const std::string SeedRange = "--seed takes a whole number from 0 to 4294967295, not ";

const Case Cases[] = {
    {"Help", {"--help"}, Says::Usage},
    {"ShortHelp", {"-h"}, Says::Usage},
    {"Version", {"--version"}, Says::Version},
    // A long option may be shortened while no other starts the same way.
    {"VersionShortened", {"--ver"}, Says::Version},
    {"FirstOptionWins", {"--version", "--help"}, Says::Version},
    {"HelpBeforeAnUnknownOption", {"--help", "--bogus"}, Says::Usage},
    {"HelpAfterAnOperand", {"extra", "--help"}, Says::Usage},
    {"HelpBeforeABadSeed", {"--help", "--seed", "x"}, Says::Usage},
    // Without an option the demonstration starts, and finds no terminal.
    {"NoArguments", {}, Says::NoTerminal},
    {"DoubleDashAlone", {"--"}, Says::NoTerminal},
    {"Seed", {"--seed", "1987"}, Says::NoTerminal},
    {"SeedJoined", {"--seed=0"}, Says::NoTerminal},
    {"SeedShortened", {"--se", "7"}, Says::NoTerminal},
    {"LargestSeed", {"--seed", "4294967295"}, Says::NoTerminal},
    // A misused command line is said before anything of the terminal is
    // tried (standard input is not one here), in getopt's words where it
    // has them.
    {"UnknownOption", {"--bogus"}, Says::Misused, "unrecognized option '--bogus'"},
    {"UnknownOptionWithAValue", {"--bogus=3"}, Says::Misused, "unrecognized option '--bogus=3'"},
    {"MisspeltSeed", {"--sed", "5"}, Says::Misused, "unrecognized option '--sed'"},
    {"UnknownShortOption", {"-V"}, Says::Misused, "invalid option -- 'V'"},
    {"UnknownBeforeHelp", {"--bogus", "--help"}, Says::Misused, "unrecognized option '--bogus'"},
    {"SeedMissing", {"--seed"}, Says::Misused, "option '--seed' requires an argument"},
    {"HelpWithAValue", {"--help=yes"}, Says::Misused, "option '--help' doesn't allow an argument"},
    {"Operand", {"5"}, Says::Misused, "extra operand '5'"},
    {"OperandAfterDoubleDash", {"--", "--help"}, Says::Misused, "extra operand '--help'"},
    {"SeedEmpty", {"--seed="}, Says::Misused, SeedRange + "''"},
    {"SeedNotANumber", {"--seed", "abc"}, Says::Misused, SeedRange + "'abc'"},
    {"SeedNegative", {"--seed", "-1"}, Says::Misused, SeedRange + "'-1'"},
    {"SeedTooLarge", {"--seed=4294967296"}, Says::Misused, SeedRange + "'4294967296'"},
    {"SeedWithATail", {"--seed", "12x"}, Says::Misused, SeedRange + "'12x'"},
    {"BadSeedBeforeHelp", {"--seed", "1.5", "--help"}, Says::Misused, SeedRange + "'1.5'"},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class Options : public ::testing::TestWithParam<Case> {};

TEST_P(Options, StatusStreamAndText) {
    const Case& c = GetParam();
    const Outcome run = RunProgram(c.args);
    switch (c.says) {
        case Says::Usage:
            EXPECT_EQ(run.status, 0);
            ExpectUsage(run.out);
            EXPECT_EQ(run.err, "");
            break;
        case Says::Version:
            EXPECT_EQ(run.status, 0);
            EXPECT_EQ(run.out, VersionText());
            EXPECT_TRUE(std::regex_search(run.out, std::regex("^sortdemo [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << run.out;
            EXPECT_EQ(run.err, "");
            break;
        case Says::NoTerminal:
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.out, "");
            EXPECT_TRUE(std::regex_match(run.err, std::regex("sortdemo: [^\n]*terminal[^\n]*\n"))) << run.err;
            break;
        case Says::Misused:
            EXPECT_EQ(run.status, 2);
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.err, "sortdemo: " + c.problem + "\nTry 'sortdemo --help' for more information.\n");
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(CommandLine, Options, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<Case>& param_info) { return param_info.param.name; });

// An answer that cannot be written is a failure, said on standard error.
TEST(OptionsOutput, UnwritableOutputFails) {
    for (const char* option : {"--help", "--version"}) {
        const Outcome run = RunProgram({option}, /*out_to_full=*/true);
        EXPECT_EQ(run.status, 1) << option;
        EXPECT_EQ(run.err, "sortdemo: cannot write to standard output\n") << option;
    }
}

// The version lives in CMakeLists.txt; the manual page, the Debian package
// and the web page's npm package name it too, and must move with it.
TEST(OptionsVersion, ManualPageAndPackagesNameTheSameVersion) {
    const std::string source = SORTDEMO_SOURCE_DIR;
    EXPECT_NE(FirstLine(source + "/doc/sortdemo.6").find(std::string("\"sortdemo ") + SORTDEMO_VERSION + "\""),
              std::string::npos);
    // A native package's version is the program's; a Debian revision may follow.
    EXPECT_TRUE(std::regex_match(FirstLine(source + "/debian/changelog"),
                                 std::regex(std::string("sortdemo \\(") + SORTDEMO_VERSION + "(-[^)]+)?\\) .*")))
        << FirstLine(source + "/debian/changelog");
    for (const char* npm_file : {"/web/package.json", "/web/package-lock.json"}) {
        std::ifstream file(source + npm_file);
        std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        std::smatch version;
        EXPECT_TRUE(std::regex_search(text, version, std::regex("\"version\": \"([^\"]+)\"")) &&
                    version[1] == SORTDEMO_VERSION)
            << npm_file << " says " << (version.empty() ? "no version" : version[1].str());
    }
}

}  // namespace
}  // namespace sortdemo::options
