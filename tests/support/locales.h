// Locales the tests need that a machine may not have installed.
#pragma once

#include <string>

namespace sortdemo::pty {

// A locale whose decimal point is a comma, for the environment of a program
// under test: LANG or LC_ALL set to `name`, and LOCPATH to `path` when the
// locale had to be built (with localedef, once, into the temporary folder;
// empty when the system has one installed).  `name` is empty if none could
// be had.
struct CommaLocale {
    std::string name;
    std::string path;
};
CommaLocale FindCommaLocale();

}  // namespace sortdemo::pty
