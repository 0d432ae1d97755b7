// Which letter a key stands for under a keyboard layout, the way players of every
// keyboard expect: a Latin layout's letters by their labels; a layout without Latin
// letters by the Latin layout set beside it, or else by the key's place on a US
// keyboard. Plain xkbcommon, so any keymap can be tried without a display.
#pragma once

#include <xkbcommon/xkbcommon.h>

#include <vector>

namespace vl::qt {

class LetterKeys {
public:
    explicit LetterKeys(xkb_keymap* keymap);

    // 65 ("A") to 90 ("Z") for a letter key pressed under `layout` that typed `sym`;
    // 0 for any other key.
    int letterOf(xkb_keycode_t key, xkb_layout_index_t layout, xkb_keysym_t sym) const;

private:
    struct Layout {
        bool latin = false;
        std::vector<char> letters;  // by key, for a layout without Latin letters
    };
    xkb_keycode_t min_ = 0;
    std::vector<Layout> layouts_;
};

}  // namespace vl::qt
