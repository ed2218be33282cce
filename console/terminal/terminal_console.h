// The console on a real terminal: the screen drawn with the codes of the
// terminal's terminfo entry on its own descriptors, tones through the audio
// device.
//
// In the full-screen mode the program writes into an 80x50 cell grid; a
// refresh sends the terminal, in one write, only what differs from what it
// shows.  Whatever the window's size the screen stays 80x50, in its top
// left corner; a window of fewer rows shows those the program chooses
// (Console::ShowRows).  A window smaller than 80x24 (80x50 without UTF-8)
// shows a plain message instead until it is large enough; one smaller at
// the start is first asked to grow that far, and asked for its own size
// again on the way out.  Every
// signal that ends the process by default (Ctrl-C, SIGTERM, SIGHUP and the
// rest) gives the terminal back before the program ends by that signal;
// Ctrl-Z gives it back while stopped.  No write to the terminal waits
// without end.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "console/console.h"

namespace sortdemo {

class TerminalConsole : public GridConsole {
public:
    // Whether the program can run on these descriptors; if not, `problem`
    // says what is needed.  Writes nothing.
    static bool CanRun(std::string& problem, int in_fd = 0, int out_fd = 1);

    // Nothing is changed until TakeScreen.  Taking the screen throws
    // std::runtime_error, with every change made so far undone, if the
    // terminal cannot be set up.  SeedRandom seeds with `seed` when there is
    // one, from the host otherwise.
    explicit TerminalConsole(int in_fd = 0, int out_fd = 1, std::optional<std::uint32_t> seed = std::nullopt);
    ~TerminalConsole() override;
    TerminalConsole(const TerminalConsole&) = delete;
    TerminalConsole& operator=(const TerminalConsole&) = delete;

    void TakeScreen() override;
    void GiveScreenBack() override;
    // Outside the full screen these write straight to the terminal, as
    // lines of text in its own colours.
    void ClearScreen() override;
    void WriteText(std::string_view cp437) override;
    void WriteCell(unsigned char code) override;
    void WriteNewLine() override;
    void Refresh(const KeySet& watched) override;
    Key ReadKey() override;
    std::optional<Key> TakeKeyOf(const KeySet& keys) override;
    Key ReadKeyOf(const KeySet& keys) override;
    int PauseMs(int ms, const KeySet& wake_on) override;
    void DropQueuedOutput() override;
    void SetClockHeld(bool held) override;
    bool OpenToneDevice() override;
    void ToneOn(int hz) override;
    void ToneOff() override;
    RunTime ReadClock() override;
    void SeedRandom() override;
    int RandomBelow(int n) override;

protected:
    // Called with the name of each change that TakeScreen makes
    // ("signals", "modes", "stderr", "probe", "locale", "size", "screen")
    // once it is made; what it throws makes the start fail there.
    virtual void StepTaken(std::string_view /*step*/) {}

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace sortdemo
