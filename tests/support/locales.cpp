#include "tests/support/locales.h"

#include <clocale>
#include <cstdlib>
#include <string>

namespace sortdemo::pty {

CommaLocale FindCommaLocale() {
    // Asking for it changes this process's numbers; put them back after.
    const std::string numeric = std::setlocale(LC_NUMERIC, nullptr);
    auto has = [&](const std::string& name) {
        const bool found = std::setlocale(LC_NUMERIC, name.c_str()) != nullptr;
        std::setlocale(LC_NUMERIC, numeric.c_str());
        return found;
    };
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"})
        if (has(name)) return {name, ""};

    const char* tmp = std::getenv("TMPDIR");
    const std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/sortdemo-locales";
    const std::string build = "mkdir -p '" + dir + "' && localedef -i de_DE -f UTF-8 '" + dir +
                              "/de_DE.UTF-8' >/dev/null 2>&1";
    // localedef may warn and still have built it.
    [[maybe_unused]] const int status = std::system(build.c_str());
    const char* before = std::getenv("LOCPATH");
    const std::string saved = before ? before : "";
    setenv("LOCPATH", dir.c_str(), 1);
    const bool built = has("de_DE.UTF-8");
    if (before) setenv("LOCPATH", saved.c_str(), 1);
    else unsetenv("LOCPATH");
    if (built) return {"de_DE.UTF-8", dir};
    return {};
}

}  // namespace sortdemo::pty
