// The terminals the frame writer's fuzzer draws on, each with the codes the
// terminal console would draw with there: an emulator (libvterm) that lacks
// one capability through the tests' capability filter, or nothing, is asked
// the start-up probe's questions and answers them as it is; the codes are
// then loaded from a real terminfo entry as the console loads them after
// its probe.  Worked out once, before the first input.
#pragma once

#include <string>
#include <vector>

#include "console/frame_writer.h"
#include "tests/support/vterm_screen.h"

namespace sortdemo::fuzz {

struct ProbedTerminal {
    std::string name;          // for a finding's message
    pty::Emulation emulation;  // the terminal as the filter and libvterm make it
    bool utf8;                 // the glyphs in UTF-8, or from the line-drawing set and ASCII
    ScreenCodes codes;
};

// xterm-256color's entry in UTF-8 on a terminal that lacks nothing, one
// whose own background is white, one lacking each capability the filter
// can take away in turn, and with a white background those whose lack
// concerns the background; the 8-colour xterm entry (bright colours as
// bold); xterm-256color outside UTF-8 (the box from the line-drawing
// set, the rest in ASCII); and xterm-256color with NO_COLOR set (no
// colours, bright ones bold).  Fails if an entry cannot be loaded.
std::vector<ProbedTerminal> ProbedTerminals();

}  // namespace sortdemo::fuzz
