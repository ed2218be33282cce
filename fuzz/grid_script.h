// The frame writer fuzzer's input as a script, and the changes to the cell
// grid that it asks for: the grid as the program's screens and some that no
// screen makes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/cell_screen.h"

namespace sortdemo::fuzz {

// The input read from the front, a byte at a time; zeros once it is spent.
class Script {
public:
    Script(const std::uint8_t* data, std::size_t size) : at_(data), end_(data + size) {}
    bool Done() const { return at_ == end_; }
    int Byte() { return at_ == end_ ? 0 : *at_++; }
    // From `low` to `high`, both included.
    int In(int low, int high) { return low + Byte() % (high - low + 1); }

private:
    const std::uint8_t* at_;
    const std::uint8_t* end_;
};

// The changes to the grid:
enum class GridChange {
    Run,        // a run of one cell, as the console writes it, scrolling the
                // grid past its last cell
    Cells,      // cells of any code and colours
    Exchange,   // two rows exchanged, as a sort does
    Copy,       // one row copied over another
    BlankRest,  // the rest of a row blanked, in colours of its own
    Clear,      // the whole grid cleared
    HalfRow,    // a row of the chart at half height: two bars in half blocks
};

// Makes `change` to `grid`, its particulars read from `in`.  `row` is the
// row of the change before, and becomes this one's.
void ChangeGrid(GridChange change, Script& in, CellScreen& grid, int& row);

}  // namespace sortdemo::fuzz
