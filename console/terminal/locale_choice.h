// The character type the program runs in, chosen for what the terminal
// takes.  Only the character type: numbers keep their decimal point in
// every locale.
#pragma once

#include <optional>

namespace sortdemo::terminal {

// What to do with the user's character type.
enum class CtypeChoice {
    Keep,      // it fits the terminal
    UseC,      // the terminal is not UTF-8: "C", so that no library takes it for one
    FindUtf8,  // the terminal is UTF-8 and the locale is not: a UTF-8 one, if the system has one
};

// What the terminal was seen to do, when it could be asked, counts over
// what the locale says.
CtypeChoice DecideCtype(std::optional<bool> terminal_utf8, bool locale_utf8);

// Whether the character type now in force is UTF-8.
bool CtypeIsUtf8();

// Takes the user's character type and makes the choice; returns whether
// the glyphs go out as UTF-8.
bool ChooseCtype(std::optional<bool> terminal_utf8);

}  // namespace sortdemo::terminal
