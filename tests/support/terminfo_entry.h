// Terminfo entries of the tests' own, compiled with tic into a folder of
// their own: TERMINFO points a program there and TERM names the entry.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sortdemo::pty {

class TerminfoEntry {
public:
    // Compiles `source`, an entry in terminfo's source form whose first
    // name is `name`, into a new folder under $TMPDIR (or /tmp).
    TerminfoEntry(std::string name, const std::string& source);
    // Removes the folder.
    ~TerminfoEntry();
    TerminfoEntry(const TerminfoEntry&) = delete;
    TerminfoEntry& operator=(const TerminfoEntry&) = delete;

    bool Made() const { return error_.empty(); }
    const std::string& Error() const { return error_; }
    const std::string& Name() const { return name_; }
    const std::string& Folder() const { return folder_; }
    // TERM and TERMINFO for a program that is to use the entry.
    std::vector<std::pair<std::string, std::optional<std::string>>> Environment() const;

private:
    std::string name_;
    std::string folder_;
    std::string error_;
};

// The source of an entry `name`: xterm-256color whose every code that moves
// the cursor (cup, hpa), clears or erases (clear, el, ech) or switches the
// screen (smcup, rmcup) asks for `ms` of padding that the entry makes
// mandatory (`$<ms/>`), with `el_ms` on el.  With `pad_char`, padding is
// made of DEL characters; without it the entry has xterm's npc, no pad
// character, so that padding can only be slept for.
std::string PaddedXterm(const std::string& name, int ms, int el_ms, bool pad_char);

}  // namespace sortdemo::pty
