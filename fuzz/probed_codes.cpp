/*
 * Pairs each emulated terminal with the screen codes loaded for it. For each kind in a fixed list,
 * a fresh emulator is asked the start-up questions in memory, and what its answers show goes to
 * the code loader together with TERM and NO_COLOR. These two variables belong to the whole
 * process, so they are set anew for each kind and left unset on return. A cursor question without
 * an answer, or a kind whose codes do not load, ends in Fail.
 */
#include "fuzz/probed_codes.h"

#include <cstdlib>
#include <optional>
#include <string_view>

#include "console/terminal/terminal_input.h"
#include "console/terminal/terminfo.h"
#include "console/terminal/utf8_probe.h"
#include "fuzz/fuzz_support.h"

namespace sortdemo::fuzz {
namespace {

using pty::Lack;
using terminal::TerminalInput;
using terminal::TerminalSeen;

// libvterm says it is a VT100, though it has the VT220's ECH: asked, it
// answers here as xterm does, as a VT420, unless it is to lack ECH.
constexpr std::string_view Vt100Attributes = "\x1b[?1;2c";
constexpr std::string_view Vt420Attributes = "\x1b[?64;1;2;6;22c";

// The probe's two writes, each answered in full before the next, as the
// console asks them: the cursor first, then é with the codes' questions.
TerminalSeen Probe(const pty::Emulation& emulation) {
    // Declared before the screen, whose callback holds a reference to it, so that it outlives the
    // screen.
    std::string answers;
    pty::VtermScreen screen(ScreenColumns, ScreenRows,
                            [&answers](const char* bytes, std::size_t n) { answers.append(bytes, n); }, emulation);
    // No descriptor is valid at -1: the answers reach the input through Feed alone.
    TerminalInput input(-1);
    const auto send = [&](const std::string& bytes) {
        screen.Feed(bytes.data(), bytes.size());
        const std::size_t attributes = answers.find(Vt100Attributes);
        if (attributes != std::string::npos && emulation.lacks != Lack::Ech)
            answers.replace(attributes, Vt100Attributes.size(), Vt420Attributes);
        input.Feed(answers, TerminalInput::Clock::now());
        // Emptied so that the second send does not feed the first one's answers again.
        answers.clear();
    };
    // Each question is announced to the input before it is sent, because send feeds the answers
    // back within the same call.
    input.AskedForExtendedCursor();
    input.AskedForCursor(terminal::Utf8FirstAnswerArea());
    send(terminal::Utf8FirstQuestion());
    const std::optional<Reply> before = input.TakeCursorReport(terminal::Utf8FirstAnswerArea());
    if (!before) Fail("the emulator did not answer the probe's first question");
    // The kind of report that came back decides the form of the cursor questions in the second
    // write.
    const bool extended = before->kind == Reply::ExtendedCursorPosition;
    const CursorArea second = terminal::Utf8SecondAnswerArea(*before);
    input.AskedForCursor(before->kind, second);
    for (const CursorArea& area : terminal::CodeAnswerAreas()) input.AskedForCursor(before->kind, area);
    input.AskedForBackground();
    input.AskedForAttributes();
    send(terminal::Utf8SecondQuestion(extended) + terminal::CodeQuestions(extended, true));
    if (!input.TakeCursorReport(second, before->kind)) Fail("the emulator did not answer the probe's é");
    return terminal::TakeCodeAnswers(input, before->kind);
}

struct Kind {
    const char* term;
    bool utf8;
    Lack lacks;
    bool light;
    bool no_colour = false;  // NO_COLOR set
};

}  // namespace

std::vector<ProbedTerminal> ProbedTerminals() {
    std::vector<Kind> kinds = {{"xterm-256color", true, Lack::Nothing, false},
                               {"xterm-256color", true, Lack::Nothing, true}};
    for (const Lack lack : pty::EveryLack()) kinds.push_back({"xterm-256color", true, lack, false});
    kinds.push_back({"xterm-256color", true, Lack::Bce, true});
    kinds.push_back({"xterm-256color", true, Lack::ScrollInDefault, true});
    kinds.push_back({"xterm", true, Lack::Nothing, false});
    kinds.push_back({"xterm-256color", false, Lack::Nothing, false});
    kinds.push_back({"xterm-256color", true, Lack::Nothing, false, true});

    // The codes depend on nothing else of the environment.
    std::vector<ProbedTerminal> terminals;
    for (const Kind& kind : kinds) {
        const pty::Emulation emulation{.lightDefaults = kind.light, .lacks = kind.lacks};
        const TerminalSeen seen = Probe(emulation);
        // Set before the codes are loaded, as the loader is not passed the name; the 1 replaces
        // the value the kind before left.
        setenv("TERM", kind.term, 1);
        if (kind.no_colour) {
            setenv("NO_COLOR", "1", 1);
        } else {
            // Otherwise a NO_COLOR from the caller's environment would reach the kinds meant to
            // have colours.
            unsetenv("NO_COLOR");
        }
        std::optional<ScreenCodes> codes = terminal::LoadScreenCodes(1, kind.utf8, seen);
        if (!codes) Fail(std::string("no terminfo entry for ") + kind.term);
        // A light kind lacking Bce, for example, gives "xterm-256color, ", the lack's name, then
        // ", white background".
        std::string name = std::string(kind.term) + (kind.utf8 ? "" : " outside UTF-8") + ", " + pty::LackName(kind.lacks) +
                           (kind.light ? ", white background" : "") + (kind.no_colour ? ", NO_COLOR" : "");
        terminals.push_back({std::move(name), emulation, kind.utf8, std::move(*codes)});
    }
    unsetenv("TERM");
    unsetenv("NO_COLOR");
    return terminals;
}

}  // namespace sortdemo::fuzz
