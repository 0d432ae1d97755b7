/*
 * Shared letter helpers: a 1-based random pick, copying the picked table letter into a label, and
 * testing a key against the label's caption.
 */
#include "modes/letters.h"

#include <cmath>

#include "runtime/control.h"
#include "runtime/desktop.h"

namespace vl::letters {

int draw(Desktop& desk, int n) {
    const int k = static_cast<int>(std::floor(desk.rnd() * n)) + 1;
    return k > n ? n : k;  // guards a draw that rounds up to n itself
}

void refresh(Control& letter, std::string_view table, int pick) {
    // A pick outside 1 to the table size leaves the caption untouched.
    if (pick < 1 || pick > static_cast<int>(table.size())) return;
    letter.setCaption(table.substr(static_cast<std::size_t>(pick - 1), 1));
}

bool strikes(const Control& letter, std::string_view table, int keyCode) {
    const std::string& shown = letter.caption();
    for (char l : table)
        if (shown.size() == 1 && shown[0] == l && keyCode == l) return true;
    return false;
}

}  // namespace vl::letters
