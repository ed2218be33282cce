// The character type the program runs in, chosen for what the terminal
// takes.  Only the character type: numbers keep their decimal point in
// every locale.
#pragma once

#include <locale.h>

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

// Whether the character type in force on the calling thread is UTF-8.
bool CtypeIsUtf8();

// The character type chosen, in force on the thread that chose it and on no
// other (uselocale): the process's own locale never changes.  The sound
// device's threads read that one (libpulse asks setlocale for it, looks up
// its messages' translations and converts its log to its character set), so
// neither the choice nor its giving back can race with them, however long
// one of them runs on after the device was closed.
class ThreadCtype {
public:
    ThreadCtype() = default;
    ~ThreadCtype() { GiveBack(); }
    ThreadCtype(const ThreadCtype&) = delete;
    ThreadCtype& operator=(const ThreadCtype&) = delete;

    // Takes the user's character type (LC_ALL, LC_CTYPE, LANG) and makes the
    // choice for the calling thread; returns whether the glyphs go out as
    // UTF-8.  A choice made before is given back first.
    bool Choose(std::optional<bool> terminal_utf8);
    // The thread that chose goes back to the locale it had; safe to call
    // again.  Only that thread may call it.
    void GiveBack();

private:
    locale_t chosen_{};  // none until Choose
    locale_t before_{};
};

}  // namespace sortdemo::terminal
