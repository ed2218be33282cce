#include "console/terminal/terminfo.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <term.h>

#include <cstdlib>
#include <cstring>

namespace sortdemo::terminal {

namespace {

const char* Capability(const char* name) {
    const char* value = tigetstr(name);
    return (value == nullptr || value == reinterpret_cast<const char*>(-1)) ? nullptr : value;
}

// tputs hands its output to a function without a context; this is where
// Expand collects it, for the length of one call.
thread_local std::string* expanding = nullptr;
int AppendExpanded(int ch) {
    expanding->push_back(static_cast<char>(ch));
    return ch;
}

std::string Expand(const char* name) {
    std::string out;
    if (const char* value = Capability(name)) {
        expanding = &out;
        tputs(value, 1, AppendExpanded);
        expanding = nullptr;
    }
    return out;
}

// Loads $TERM's entry as the current terminal, for the length of a call;
// curses keeps its own.
class TermEntry {
public:
    explicit TermEntry(int fd) {
        const char* term = std::getenv("TERM");
        int error = 0;
        saved_ = cur_term;
        loaded_ = term != nullptr && *term != '\0' && setupterm(term, fd, &error) == OK;
    }
    ~TermEntry() {
        if (loaded_) del_curterm(cur_term);
        set_curterm(saved_);
    }
    TermEntry(const TermEntry&) = delete;
    TermEntry& operator=(const TermEntry&) = delete;
    bool Loaded() const { return loaded_; }

private:
    TERMINAL* saved_ = nullptr;
    bool loaded_ = false;
};

}  // namespace

bool CheckTerminal(std::string& problem, int out_fd) {
    const char* term = std::getenv("TERM");
    if (term == nullptr || *term == '\0') {
        problem = "TERM is not set; set it to the type of your terminal, such as xterm-256color.";
        return false;
    }
    const TermEntry entry(out_fd);
    if (!entry.Loaded()) {
        problem = std::string("the terminal type '") + term +
                  "' is not known here; set TERM to the type of your terminal, such as xterm-256color.";
        return false;
    }
    if (Capability("cup") == nullptr) {
        problem = std::string("the terminal type '") + term +
                  "' cannot move the cursor; this program needs a terminal with cursor addressing, such as "
                  "xterm-256color.";
        return false;
    }
    return true;
}

std::optional<TerminalStrings> TerminalStrings::Load(int out_fd) {
    const TermEntry entry(out_fd);
    if (!entry.Loaded()) return std::nullopt;
    TerminalStrings s;
    s.enter_alternate = Expand("smcup");
    s.leave_alternate = Expand("rmcup");
    s.clear = Expand("clear");
    s.plain = Expand("sgr0") + Expand("op");
    s.show_cursor = Expand("cnorm");
    const char* term = std::getenv("TERM");
    if (term == nullptr || std::strncmp(term, "linux", 5) != 0) {
        s.cursor_colour_query = "\x1b]12;?\x07";
        s.cursor_colour = "\x1b]12;rgb:aa/aa/aa\x07";
        s.cursor_colour_back = "\x1b]112\x07";
    }
    if (Capability("smacs") != nullptr && Capability("acsc") != nullptr) {
        s.enter_acs = Expand("enacs") + Expand("smacs");
        s.leave_acs = Expand("rmacs");
        s.line_drawing_map = Capability("acsc");
    }
    return s;
}

}  // namespace sortdemo::terminal
