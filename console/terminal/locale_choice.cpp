/*
 * Fits LC_CTYPE to the terminal: the environment's locale is set first, because the codeset is
 * read from the locale in force, and is then kept or replaced.
 */
#include "console/terminal/locale_choice.h"

#include <langinfo.h>

#include <clocale>
#include <cstring>

namespace sortdemo::terminal {

CtypeChoice DecideCtype(std::optional<bool> terminal_utf8, bool locale_utf8) {
    // An empty terminal_utf8 makes want equal locale_utf8, so the answer is then Keep.
    const bool want = terminal_utf8.value_or(locale_utf8);
    if (want == locale_utf8) return CtypeChoice::Keep;
    return want ? CtypeChoice::FindUtf8 : CtypeChoice::UseC;
}

bool CtypeIsUtf8() {
    const char* codeset = nl_langinfo(CODESET);
    return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

bool ChooseCtype(std::optional<bool> terminal_utf8) {
    std::setlocale(LC_CTYPE, "");
    switch (DecideCtype(terminal_utf8, CtypeIsUtf8())) {
        case CtypeChoice::Keep: return CtypeIsUtf8();
        case CtypeChoice::UseC: std::setlocale(LC_CTYPE, "C"); return false;
        case CtypeChoice::FindUtf8:
            for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8", "en_US.utf8"})
                if (std::setlocale(LC_CTYPE, name) && CtypeIsUtf8()) return true;
            // A name tried above may have been set yet failed the codeset check; "C" keeps the
            // locale in step with the false returned.
            std::setlocale(LC_CTYPE, "C");
            return false;
    }
    return false;
}

}  // namespace sortdemo::terminal
