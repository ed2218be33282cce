// A terminal that lacks one capability, made of one that has it: the bytes
// a program writes pass through the filter on their way to the emulator,
// which then acts as the lacking terminal would.  A code the terminal does
// not have is dropped whole, as such a terminal ignores it; a terminal
// without background colour erase has its erases blank in its own
// background; one without the line erase is no VT100 and does not say it
// is one (the question of its device attributes goes unanswered).  One
// whose reverse index and line feed ignore the scroll region has the region
// set only as far as the cursor goes home.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sortdemo::pty {

enum class Lack {
    Nothing,
    Rep,             // REP (CSI n b) of any character
    RepOfNonAscii,   // REP after a character outside ASCII, as tmux 3.3a
    Ech,             // erase characters (CSI n X)
    El,              // erase in line (CSI K)
    Bce,             // background colour erase
    ColumnAddress,   // CSI n G
    CursorForward,   // CSI n C
    CursorBackward,  // CSI n D
    CursorUp,        // CSI n A
    RowAddress,      // CSI n d
    ScrollRegion,    // CSI t ; b r
    RegionIgnored,   // the region set, and RI and LF scrolling as if it were not
    ScrollInDefault, // the blank row a scroll brings in in the terminal's own background
};

// Every Lack but Nothing, for a cross product of cases.
std::vector<Lack> EveryLack();
const char* LackName(Lack lack);

class CapabilityFilter {
public:
    explicit CapabilityFilter(Lack lack) : lack_(lack) {}
    // What of `bytes` the lacking terminal acts on, in order; a sequence
    // split between calls is held until its end comes.
    std::string Feed(std::string_view bytes);
    // Whether the terminal is left with a scroll region smaller than the
    // screen, as far as the bytes it acted on say.
    bool RegionSet() const { return region_set_; }

private:
    enum class State { Ground, Escape, Csi, String, StringEscape };
    void EndCsi(std::string& out);
    void TrackBackground();
    void ScrollIn(std::string_view code, std::string& out) const;

    Lack lack_;
    State state_ = State::Ground;
    std::string sequence_;       // the control sequence under way
    bool last_ascii_ = true;     // the last graphic character was ASCII
    std::string background_ = "49";  // the SGR of the pen's background
    bool region_set_ = false;
};

}  // namespace sortdemo::pty
