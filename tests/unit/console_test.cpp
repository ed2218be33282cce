#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/cell_screen.h"
#include "console/cp437.h"

namespace sortdemo {
namespace {

TEST(Cp437, GlyphsStandInsAndColourOrder) {
    EXPECT_EQ(Cp437ToUtf8("\x02\xb0\xba\xbb\xbc\xc8\xc9\xcd\x11 A"), "☻░║╗╝╚╔═◄ A");
    std::string ascii;
    for (int code : {2, 176, 186, 187, 188, 200, 201, 205, 0x11, 65, 0x80})
        ascii += AsciiStandIn(static_cast<unsigned char>(code));
    EXPECT_EQ(ascii, "@:|++++=<A?");
    // PC blue (1) is ANSI blue (4), PC brown (6) ANSI yellow (3); bright stays.
    EXPECT_EQ(PcToAnsiColour(1), 4);
    EXPECT_EQ(PcToAnsiColour(6), 3);
    EXPECT_EQ(PcToAnsiColour(12), 9);
    EXPECT_EQ(PcToAnsiColour(15), 15);
}

}  // namespace
}  // namespace sortdemo
