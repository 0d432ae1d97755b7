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

    // 65 ("A") to 90 ("Z") for a letter key under `layout`, whatever level it typed at;
    // 0 for any other key.
    int letterOf(xkb_keycode_t key, xkb_layout_index_t layout) const;

private:
    xkb_keycode_t min_ = 0;
    std::vector<std::vector<char>> letters_;  // by layout, then by key
};

}  // namespace vl::qt
