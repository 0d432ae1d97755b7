// The letter each key gives under real keymaps, compiled from the system's keyboard
// descriptions as a desktop sets them up.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "qt/letter_keys.h"

namespace vl {
namespace {

struct KeymapDeleter {
    void operator()(xkb_keymap* k) const { xkb_keymap_unref(k); }
};
struct StateDeleter {
    void operator()(xkb_state* s) const { xkb_state_unref(s); }
};

// Key names row by row, from the left (US: Q to ], A to ', Z to /), then keys of other kinds.
const char* const kRows[][12] = {
    {"AD01", "AD02", "AD03", "AD04", "AD05", "AD06", "AD07", "AD08", "AD09", "AD10", "AD11", "AD12"},
    {"AC01", "AC02", "AC03", "AC04", "AC05", "AC06", "AC07", "AC08", "AC09", "AC10", "AC11"},
    {"AB01", "AB02", "AB03", "AB04", "AB05", "AB06", "AB07", "AB08", "AB09", "AB10"},
    {"AE01", "AE02", "AE09", "AE10", "TLDE", "SPCE", "RTRN", "TAB", "ESC", "LEFT", "KP7", "KPDL"},
};

struct Case {
    const char* layout;
    const char* variant;
    xkb_layout_index_t active;
    const char* rows[4];  // the letter of each key of kRows, '.' for none
};

const char* const kUsRows[] = {"QWERTYUIOP..", "ASDFGHJKL..", "ZXCVBNM...", "............"};

TEST(LetterKeys, EveryLetterKeyUnderEveryKindOfLayout) {
    const Case cases[] = {
        {"us", "", 0, {kUsRows[0], kUsRows[1], kUsRows[2], kUsRows[3]}},
        {"fr", "", 0, {"AZERTYUIOP..", "QSDFGHJKLM.", "WXCVBN....", "............"}},
        {"de", "", 0, {"QWERTZUIOP..", "ASDFGHJKL..", "YXCVBNM...", "............"}},
        {"us", "dvorak", 0, {"...PYFGCRL..", "AOEUIDHTNS.", ".QJKXBMWVZ", "............"}},
        {"jp", "", 0, {kUsRows[0], kUsRows[1], kUsRows[2], kUsRows[3]}},
        // No Latin letters: each letter at its place on a US keyboard (Greek's Q key is ';').
        {"ru", "", 0, {kUsRows[0], kUsRows[1], kUsRows[2], kUsRows[3]}},
        {"gr", "", 0, {kUsRows[0], kUsRows[1], kUsRows[2], kUsRows[3]}},
        {"il", "", 0, {kUsRows[0], kUsRows[1], kUsRows[2], kUsRows[3]}},
        {"th", "", 0, {kUsRows[0], kUsRows[1], kUsRows[2], kUsRows[3]}},
        // A Latin layout beside it: its letters, even where they are not a US keyboard's.
        {"us,ru", ",", 0, {kUsRows[0], kUsRows[1], kUsRows[2], kUsRows[3]}},
        {"us,ru", ",", 1, {kUsRows[0], kUsRows[1], kUsRows[2], kUsRows[3]}},
        {"fr,ru", ",", 1, {"AZERTYUIOP..", "QSDFGHJKLM.", "WXCVBN....", "............"}},
        {"ru,de", ",", 0, {"QWERTZUIOP..", "ASDFGHJKL..", "YXCVBNM...", "............"}},
    };
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
    ASSERT_NE(context, nullptr);
    for (const Case& c : cases) {
        const std::string name = std::string(c.layout) + "(" + c.variant + ") #" + std::to_string(c.active);
        const xkb_rule_names names{"evdev", "pc105", c.layout, c.variant, ""};
        std::unique_ptr<xkb_keymap, KeymapDeleter> keymap(
            xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
        ASSERT_NE(keymap, nullptr) << name;
        const qt::LetterKeys letters(keymap.get());
        std::unique_ptr<xkb_state, StateDeleter> state(xkb_state_new(keymap.get()));
        const xkb_mod_mask_t shift = 1u << xkb_keymap_mod_get_index(keymap.get(), XKB_MOD_NAME_SHIFT);
        const xkb_mod_mask_t caps = 1u << xkb_keymap_mod_get_index(keymap.get(), XKB_MOD_NAME_CAPS);
        for (const xkb_mod_mask_t mods : {0u, shift, caps}) {
            xkb_state_update_mask(state.get(), mods & shift, 0, mods & caps, 0, 0, c.active);
            const auto layout = xkb_state_serialize_layout(state.get(), XKB_STATE_LAYOUT_EFFECTIVE);
            ASSERT_EQ(layout, c.active) << name;
            for (int row = 0; row < 4; ++row) {
                std::string got;
                for (const char* key : kRows[row]) {
                    if (!key) break;
                    const xkb_keycode_t code = xkb_keymap_key_by_name(keymap.get(), key);
                    ASSERT_NE(code, XKB_KEYCODE_INVALID) << key;
                    const int letter = letters.letterOf(code, layout, xkb_state_key_get_one_sym(state.get(), code));
                    got += letter ? static_cast<char>(letter) : '.';
                }
                EXPECT_EQ(got, c.rows[row]) << name << " row " << row << " mods " << mods;
            }
        }
    }
    xkb_context_unref(context);
}

}  // namespace
}  // namespace vl
