/*
 * Writes a terminfo source to a new temporary folder, has tic compile it there, and hands out the
 * variables that lead a program to the result. The constructor does all of this and waits for tic
 * to end; a failure is kept in error_.
 */
#include "tests/support/terminfo_entry.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

extern char** environ;

namespace sortdemo::pty {

TerminfoEntry::TerminfoEntry(std::string name, const std::string& source) : name_(std::move(name)) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/terminfo-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        error_ = "cannot make a folder for the entry";
        return;
    }
    // Set only once the folder exists, since the destructor takes an empty folder_ to mean there
    // is nothing to remove.
    folder_ = pattern;
    const std::string file = folder_ + "/" + name_ + ".src";
    // The temporary stream closes at the end of this statement, so the source is written out
    // before tic opens it.
    std::ofstream(file) << source;
    std::vector<std::string> args = {"tic", "-o", folder_, file};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    int status = 0;
    if (posix_spawnp(&pid, "tic", nullptr, nullptr, argv.data(), environ) != 0 || waitpid(pid, &status, 0) != pid ||
        !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        error_ = "tic could not compile " + file;
}

TerminfoEntry::~TerminfoEntry() {
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
}

std::vector<std::pair<std::string, std::optional<std::string>>> TerminfoEntry::Environment() const {
    return {{"TERM", name_}, {"TERMINFO", folder_}};
}

std::string PaddedXterm(const std::string& name, int ms, int el_ms, bool pad_char) {
    const std::string pad = "$<" + std::to_string(ms) + "/>";
    std::string source = name + "|xterm-256color asking for mandatory padding,\n";
    source += pad_char ? "\tpad=\\177,\n" : "\tnpc,\n";
    for (const char* code : {"cup=\\E[%i%p1%d;%p2%dH", "hpa=\\E[%i%p1%dG", "clear=\\E[H\\E[2J", "ech=\\E[%p1%dX",
                             "smcup=\\E[?1049h\\E[22;0;0t", "rmcup=\\E[?1049l\\E[23;0;0t"})
        source += std::string("\t") + code + pad + ",\n";
    // use= stands last because capabilities placed before it override the inherited ones; el_ms =
    // 20 gives el=\E[K$<20/>.
    return source + "\tel=\\E[K$<" + std::to_string(el_ms) + "/>,\n\tuse=xterm-256color,\n";
}

}  // namespace sortdemo::pty
