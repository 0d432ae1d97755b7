#include "qt/letter_keys.h"

#include <bitset>

namespace vl::qt {

namespace {

char latinLetter(xkb_keysym_t sym) {
    if (sym >= XKB_KEY_a && sym <= XKB_KEY_z) return static_cast<char>('A' + (sym - XKB_KEY_a));
    if (sym >= XKB_KEY_A && sym <= XKB_KEY_Z) return static_cast<char>('A' + (sym - XKB_KEY_A));
    return 0;
}

// The letter a key shows without Shift in one layout, if it is a Latin one.
char ownLetter(xkb_keymap* keymap, xkb_keycode_t key, xkb_layout_index_t layout) {
    const xkb_keysym_t* syms = nullptr;
    if (layout >= xkb_keymap_num_layouts_for_key(keymap, key)) return 0;
    return xkb_keymap_key_get_syms_by_level(keymap, key, layout, 0, &syms) == 1 ? latinLetter(syms[0]) : 0;
}

// The US keyboard's letters by the keys' names, which every keycode set shares.
constexpr struct {
    const char* name;
    char letter;
} kUsPlaces[] = {
    {"AD01", 'Q'}, {"AD02", 'W'}, {"AD03", 'E'}, {"AD04", 'R'}, {"AD05", 'T'}, {"AD06", 'Y'}, {"AD07", 'U'},
    {"AD08", 'I'}, {"AD09", 'O'}, {"AD10", 'P'}, {"AC01", 'A'}, {"AC02", 'S'}, {"AC03", 'D'}, {"AC04", 'F'},
    {"AC05", 'G'}, {"AC06", 'H'}, {"AC07", 'J'}, {"AC08", 'K'}, {"AC09", 'L'}, {"AB01", 'Z'}, {"AB02", 'X'},
    {"AB03", 'C'}, {"AB04", 'V'}, {"AB05", 'B'}, {"AB06", 'N'}, {"AB07", 'M'},
};

}  // namespace

LetterKeys::LetterKeys(xkb_keymap* keymap) {
    min_ = xkb_keymap_min_keycode(keymap);
    const xkb_keycode_t max = xkb_keymap_max_keycode(keymap);
    const size_t keys = max >= min_ ? max - min_ + 1 : 0;
    layouts_.resize(xkb_keymap_num_layouts(keymap));

    // A layout counts as Latin when most of the alphabet is on its keys: one stray Latin
    // letter does not make a Cyrillic layout Latin.
    int firstLatin = -1;
    for (xkb_layout_index_t l = 0; l < layouts_.size(); ++l) {
        std::bitset<26> seen;
        for (xkb_keycode_t k = min_; k <= max; ++k)
            if (const char c = ownLetter(keymap, k, l)) seen.set(c - 'A');
        layouts_[l].latin = seen.count() >= 13;
        if (layouts_[l].latin && firstLatin < 0) firstLatin = static_cast<int>(l);
    }

    for (Layout& layout : layouts_) {
        if (layout.latin) continue;
        layout.letters.assign(keys, 0);
        if (firstLatin >= 0) {
            for (xkb_keycode_t k = min_; k <= max; ++k)
                layout.letters[k - min_] = ownLetter(keymap, k, static_cast<xkb_layout_index_t>(firstLatin));
        } else {
            for (const auto& place : kUsPlaces) {
                const xkb_keycode_t k = xkb_keymap_key_by_name(keymap, place.name);
                if (k != XKB_KEYCODE_INVALID && k >= min_ && k <= max) layout.letters[k - min_] = place.letter;
            }
        }
    }
}

int LetterKeys::letterOf(xkb_keycode_t key, xkb_layout_index_t layout, xkb_keysym_t sym) const {
    if (layout >= layouts_.size()) return 0;
    const Layout& l = layouts_[layout];
    if (l.latin) return latinLetter(sym);
    if (key < min_ || key - min_ >= l.letters.size()) return 0;
    return l.letters[key - min_];
}

}  // namespace vl::qt
