/*
 * Reads the shared menu template line by line and swaps each named field for the caller's value,
 * giving one string per line in file order.
 */
#include "tests/support/menu_rows.h"

#include <fstream>
#include <stdexcept>

namespace sortdemo::golden {

namespace {

// Only the first occurrence is replaced, and a row without the field stays as it is. The row's
// length follows the value: "{delay}" filled with 0 shortens it by six.
void Fill(std::string& row, const std::string& field, const std::string& value) {
    if (const std::size_t at = row.find(field); at != std::string::npos) row.replace(at, field.size(), value);
}

}  // namespace

std::vector<std::string> ExpectedMenuRows(const MenuValues& values) {
    std::ifstream file(SORTDEMO_MENU_ROWS);
    if (!file) throw std::runtime_error("cannot read " SORTDEMO_MENU_ROWS);
    std::vector<std::string> rows;
    for (std::string row; std::getline(file, row);) {
        Fill(row, "{bubble}", values.bubble);
        Fill(row, "{brute}", values.brute);
        Fill(row, "{sound}", values.sound);
        Fill(row, "{delay}", std::to_string(values.delay));
        rows.push_back(row);
    }
    return rows;
}

}  // namespace sortdemo::golden
