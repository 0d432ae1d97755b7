// The letter source every typing screen shares: the tables, the draw, the
// refresh of the shown letter, and the strike test.
#pragma once

#include <string_view>

namespace vl {

class Control;
class Desktop;

namespace letters {

// Index 1 is the first letter; a pick of 0 names none.
inline constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
inline constexpr std::string_view topRow = "QWERTYUIOP";
inline constexpr std::string_view homeRow = "ASDFGHJKL";
inline constexpr std::string_view bottomRow = "ZXCVBNM";

// One draw of size n: the whole part of r × n, plus 1. Repeats are allowed.
int draw(Desktop& desk, int n);
// Shows the table's letter for the pick; a pick of 0 leaves the caption as it is.
void refresh(Control& letter, std::string_view table, int pick);
// True when the label shows exactly one letter of the table and the key is that letter.
// It reads the caption, not the pick: until the next refresh the old letter strikes again.
bool strikes(const Control& letter, std::string_view table, int keyCode);

}  // namespace letters
}  // namespace vl
