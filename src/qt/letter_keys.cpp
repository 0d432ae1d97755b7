#include "qt/letter_keys.h"

#include <bitset>

namespace vl::qt {

namespace {

// A to Z for a Latin letter of either case; Turkish dotless ı and dotted İ are I.
char latinLetter(xkb_keysym_t sym) {
    const uint32_t c = xkb_keysym_to_utf32(sym);
    if (c >= 'a' && c <= 'z') return static_cast<char>('A' + (c - 'a'));
    if (c >= 'A' && c <= 'Z') return static_cast<char>(c);
    if (c == 0x131 || c == 0x130) return 'I';
    return 0;
}

char letterAtLevel(xkb_keymap* keymap, xkb_keycode_t key, xkb_layout_index_t layout, xkb_level_index_t level) {
    const xkb_keysym_t* syms = nullptr;
    if (level >= xkb_keymap_num_levels_for_key(keymap, key, layout)) return 0;
    return xkb_keymap_key_get_syms_by_level(keymap, key, layout, level, &syms) == 1 ? latinLetter(syms[0]) : 0;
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
    const xkb_layout_index_t count = xkb_keymap_num_layouts(keymap);
    letters_.assign(count, std::vector<char>(keys, 0));

    // Each key's label: its unshifted letter, or else its shifted one. A layout counts as
    // Latin when most of the alphabet is on its unshifted keys: a Georgian layout with some
    // Latin capitals on Shift, or a stray Latin letter on a Cyrillic one, does not.
    std::vector<bool> latin(count, false);
    int firstLatin = -1;
    for (xkb_layout_index_t l = 0; l < count; ++l) {
        std::bitset<26> unshifted;
        for (xkb_keycode_t k = min_; k <= max; ++k) {
            if (l >= xkb_keymap_num_layouts_for_key(keymap, k)) continue;
            const char own = letterAtLevel(keymap, k, l, 0);
            if (own) unshifted.set(own - 'A');
            letters_[l][k - min_] = own ? own : letterAtLevel(keymap, k, l, 1);
        }
        latin[l] = unshifted.count() >= 13;
        if (latin[l] && firstLatin < 0) firstLatin = static_cast<int>(l);
    }

    // A letter a Latin layout has on no key (az has no W; epo and tm keep some behind
    // AltGr) goes to its US place, when the key there bears no letter of its own: the
    // game asks for every letter, so none may be out of reach.
    const auto fillFromUsPlaces = [&](std::vector<char>& letters, bool keepLabels) {
        std::bitset<26> present;
        for (const char c : letters)
            if (c) present.set(c - 'A');
        for (const auto& place : kUsPlaces) {
            const xkb_keycode_t k = xkb_keymap_key_by_name(keymap, place.name);
            if (k == XKB_KEYCODE_INVALID || k < min_ || k > max) continue;
            char& at = letters[k - min_];
            if (keepLabels && (present.test(place.letter - 'A') || at)) continue;
            at = place.letter;
        }
    };
    for (xkb_layout_index_t l = 0; l < count; ++l)
        if (latin[l]) fillFromUsPlaces(letters_[l], true);

    // A layout without Latin letters plays as the Latin layout beside it, or else by the
    // US places alone.
    for (xkb_layout_index_t l = 0; l < count; ++l) {
        if (latin[l]) continue;
        if (firstLatin >= 0) {
            letters_[l] = letters_[firstLatin];
        } else {
            letters_[l].assign(keys, 0);
            fillFromUsPlaces(letters_[l], false);
        }
    }
}

int LetterKeys::letterOf(xkb_keycode_t key, xkb_layout_index_t layout) const {
    if (layout >= letters_.size() || key < min_ || key - min_ >= letters_[layout].size()) return 0;
    return letters_[layout][key - min_];
}

}  // namespace vl::qt
