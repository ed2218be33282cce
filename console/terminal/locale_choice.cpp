/*
 * Gives the calling thread a character type that agrees with the terminal about UTF-8. Choose
 * builds the user's locale, has DecideCtype compare it with the terminal, swaps it on a mismatch
 * and puts it in force. GiveBack reinstates the locale saved at that point.
 */
#include "console/terminal/locale_choice.h"

#include <langinfo.h>

#include <cstring>
#include <initializer_list>

namespace sortdemo::terminal {

namespace {

bool IsUtf8(const char* codeset) {
    return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// The calling thread's locale with the character type `name` ("" for the
// user's), made anew; none if the system has no such locale.
locale_t WithCtype(const char* name) {
    // A zero argument only queries. The copy is needed because a successful newlocale takes over
    // its base; on failure the copy is still ours to free.
    const locale_t base = duplocale(uselocale(locale_t{}));
    if (base == locale_t{}) return locale_t{};
    const locale_t made = newlocale(LC_CTYPE_MASK, name, base);
    if (made == locale_t{}) freelocale(base);
    return made;
}

}  // namespace

CtypeChoice DecideCtype(std::optional<bool> terminal_utf8, bool locale_utf8) {
    // With no terminal answer both sides are equal, giving Keep; false against a UTF-8 locale
    // gives UseC.
    const bool want = terminal_utf8.value_or(locale_utf8);
    if (want == locale_utf8) return CtypeChoice::Keep;
    return want ? CtypeChoice::FindUtf8 : CtypeChoice::UseC;
}

bool CtypeIsUtf8() { return IsUtf8(nl_langinfo(CODESET)); }

bool ThreadCtype::Choose(std::optional<bool> terminal_utf8) {
    // Done first, or before_ would record our own earlier choice.
    GiveBack();
    // A locale the system does not have leaves the character type "C", as
    // setlocale would.
    locale_t chosen = WithCtype("");
    if (chosen == locale_t{}) chosen = WithCtype("C");
    if (chosen == locale_t{}) return false;
    switch (DecideCtype(terminal_utf8, IsUtf8(nl_langinfo_l(CODESET, chosen)))) {
        case CtypeChoice::Keep: break;
        case CtypeChoice::UseC:
            freelocale(chosen);
            chosen = WithCtype("C");
            break;
        case CtypeChoice::FindUtf8:
            freelocale(chosen);
            chosen = locale_t{};
            for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8", "en_US.utf8"}) {
                chosen = WithCtype(name);
                if (chosen != locale_t{} && IsUtf8(nl_langinfo_l(CODESET, chosen))) break;
                if (chosen != locale_t{}) freelocale(chosen);
                chosen = locale_t{};
            }
            if (chosen == locale_t{}) chosen = WithCtype("C");
            break;
    }
    if (chosen == locale_t{}) return false;
    before_ = uselocale(chosen);
    chosen_ = chosen;
    return IsUtf8(nl_langinfo_l(CODESET, chosen));
}

void ThreadCtype::GiveBack() {
    if (chosen_ == locale_t{}) return;
    // Switch away before freeing: a locale still in use must not be freed.
    uselocale(before_);
    freelocale(chosen_);
    chosen_ = before_ = locale_t{};
}

}  // namespace sortdemo::terminal
