// Asking the tmux server the program runs under for one of its formats, as
// `tmux display-message -p FORMAT` prints it: no shell, fixed arguments, a
// bounded time.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace sortdemo::terminal {

class Waiter;

// The tmux to run: the tmux server's own program where $TMUX names a
// process that /proc shows as tmux, so that the client speaks the server's
// version; otherwise "tmux", looked for on $PATH.
std::string TmuxProgram();

// What tmux prints for `format`, without its line end; nothing if it does
// not end well within `most` (it is then killed).  The waits go through
// `waiter`: an ending signal ends the program meanwhile, a stop waits.
std::optional<std::string> AskTmux(const std::string& format, Waiter& waiter, std::chrono::milliseconds most);

}  // namespace sortdemo::terminal
