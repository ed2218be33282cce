// What a console with more than a screen hears of the program: words for a
// screen reader, and which set of bars is drawn, for a link to them.  The
// web page has both; a terminal has neither, and the program, given no
// listener, says nothing of them.
#pragma once

#include <string_view>

namespace sortdemo {

class Listener {
public:
    // Words about what the screen shows now, to be said at once.
    virtual void Announce(std::string_view words) = 0;
    // Words about how the work under way stands, given at every step of
    // it (a sort's exchange): the latest is said now and then, not each one.
    virtual void AnnounceProgress(std::string_view words) = 0;
    // The bars were drawn afresh: the `set`th set since the random source
    // was seeded.
    virtual void BarsDrawn(int set) = 0;

protected:
    ~Listener() = default;
};

}  // namespace sortdemo
