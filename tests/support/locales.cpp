#include "tests/support/locales.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace sortdemo::pty {

namespace {

constexpr const char* Built = "de_DE.UTF-8";

// Whether this process can have `name` for its numbers, with LOCPATH set to
// `path` for the look (when it is not empty).  Asking changes this
// process's numbers and LOCPATH; both are put back after.
bool Has(const std::string& name, const std::string& path = "") {
    const std::string numeric = std::setlocale(LC_NUMERIC, nullptr);
    const char* before = std::getenv("LOCPATH");
    const std::string saved = before ? before : "";
    if (!path.empty()) setenv("LOCPATH", path.c_str(), 1);
    const bool found = std::setlocale(LC_NUMERIC, name.c_str()) != nullptr;
    std::setlocale(LC_NUMERIC, numeric.c_str());
    if (before)
        setenv("LOCPATH", saved.c_str(), 1);
    else
        unsetenv("LOCPATH");
    return found;
}

// Builds the locale into a folder of its own inside `cache` and renames it
// into place, so that a test that looks meanwhile sees all of it or none;
// when two build at once, the first rename wins and the other's copy goes.
void BuildInto(const std::string& cache) {
    mkdir(cache.c_str(), 0755);
    std::string scratch = cache + "/.building-XXXXXX";
    if (mkdtemp(scratch.data()) == nullptr) return;
    const std::string made = scratch + "/" + Built;
    const std::string build = "localedef -i de_DE -f UTF-8 '" + made + "' >/dev/null 2>&1";
    // localedef may warn and still have built it.
    [[maybe_unused]] const int status = std::system(build.c_str());
    std::rename(made.c_str(), (cache + "/" + Built).c_str());
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
}

}  // namespace

CommaLocale FindCommaLocale() {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"})
        if (Has(name)) return {name, ""};

    // Built once into the temporary folder and kept there for later runs.
    const char* tmp = std::getenv("TMPDIR");
    const std::string cache = std::string(tmp && *tmp ? tmp : "/tmp") + "/sortdemo-locales";
    // Looked for as a file: this process's C library would remember a
    // locale it once failed to find, even after it was built.
    struct stat st {};
    if (stat((cache + "/" + Built + "/LC_NUMERIC").c_str(), &st) != 0) BuildInto(cache);
    if (Has(Built, cache)) return {Built, cache};
    return {};
}

}  // namespace sortdemo::pty
