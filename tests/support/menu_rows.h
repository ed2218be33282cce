// The menu's rows 1 to 16 as the tests expect them, from the one copy in
// tests/menu_rows.txt that the C++ and the web page's tests all read: the
// times, the sound setting and the delay filled in, trailing blanks cut,
// the prompt without an answer.
#pragma once

#include <string>
#include <vector>

namespace sortdemo::golden {

struct MenuValues {
    std::string bubble = "0.00000";
    std::string brute = "0.00000";
    std::string sound = "FALSE";
    int delay = 0;
};

std::vector<std::string> ExpectedMenuRows(const MenuValues& values = {});

}  // namespace sortdemo::golden
