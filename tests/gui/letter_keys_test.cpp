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

// Key names row by row, from the left (US: Q to ], A to ', Z to /), then keys of other kinds.
const char* const kRows[][14] = {
    {"AD01", "AD02", "AD03", "AD04", "AD05", "AD06", "AD07", "AD08", "AD09", "AD10", "AD11", "AD12"},
    {"AC01", "AC02", "AC03", "AC04", "AC05", "AC06", "AC07", "AC08", "AC09", "AC10", "AC11"},
    {"AB01", "AB02", "AB03", "AB04", "AB05", "AB06", "AB07", "AB08", "AB09", "AB10"},
    {"AE01", "AE02", "AE09", "AE10", "AE11", "AE12", "TLDE", "BKSL", "SPCE", "RTRN", "TAB", "ESC", "LEFT", "KP7"},
};

struct Case {
    const char* layout;
    const char* variant;
    xkb_layout_index_t active;
    const char* const* rows;  // the letter of each key of kRows, row by row, '.' for none
};

const char* const kUs[] = {"QWERTYUIOP..", "ASDFGHJKL..", "ZXCVBNM...", ".............."};
const char* const kTr[] = {"QWERTYUIOP..", "ASDFGHJKL.I", "ZXCVBNM...", ".............."};
const char* const kTrF[] = {"FG.IODRNHPQW", "UIEA.TKMLY.", "J.VC.ZSB..", ".......X......"};
const char* const kAz[] = {"QWERTYUIOP..", "ASDFGHJKLI.", "ZXCVBNM...", ".............."};
const char* const kFr[] = {"AZERTYUIOP..", "QSDFGHJKLM.", "WXCVBN....", ".............."};
const char* const kDe[] = {"QWERTZUIOP..", "ASDFGHJKL..", "YXCVBNM...", ".............."};
const char* const kDvorak[] = {"...PYFGCRL..", "AOEUIDHTNS.", ".QJKXBMWVZ", ".............."};
const char* const kNeo[] = {"XVLCWKHGFQ..", "UIAEOSNRTDY", "...PZBM..J", ".............."};

TEST(LetterKeys, EveryLetterKeyUnderEveryKindOfLayout) {
    const Case cases[] = {
        {"us", "", 0, kUs},
        {"fr", "", 0, kFr},
        {"de", "", 0, kDe},
        {"us", "dvorak", 0, kDvorak},
        {"jp", "", 0, kUs},
        // Neo's letters where it puts them; its ß key (ſ on the third level) is none.
        {"de", "neo", 0, kNeo},
        // Turkish and Azerbaijani: the keys bearing ı/I and i/İ are both I, by whichever
        // layout sits beside them.
        {"tr", "", 0, kTr},
        {"tr,ru", ",", 1, kTr},
        {"tr", "f", 0, kTrF},
        {"ru,tr", ",f", 0, kTrF},
        {"az", "", 0, kAz},
        {"az,ru", ",", 1, kAz},
        // Letters on no key's first two levels at their US places: az has no W at all, epo
        // keeps Q, W, X and Y and tm keeps C, Q, V and X behind AltGr.
        {"epo", "", 0, kUs},
        {"tm", "", 0, kUs},
        // No Latin letters: each letter at its place on a US keyboard (Greek's Q key is ';'),
        // even where Shift types a Latin capital (Georgian on AZERTY types M on the key after L).
        {"ru", "", 0, kUs},
        {"gr", "", 0, kUs},
        {"il", "", 0, kUs},
        {"th", "", 0, kUs},
        {"ge", "", 0, kUs},
        {"fr", "geo", 0, kUs},
        {"mm", "mnw", 0, kUs},
        // A Latin layout beside it: its letters, even where they are not a US keyboard's.
        {"us,ru", ",", 0, kUs},
        {"us,ru", ",", 1, kUs},
        {"fr,ru", ",", 1, kFr},
        {"ru,de", ",", 0, kDe},
    };
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
    ASSERT_NE(context, nullptr);
    for (const Case& c : cases) {
        const std::string name = std::string(c.layout) + "(" + c.variant + ") #" + std::to_string(c.active);
        const xkb_rule_names names{"evdev", "pc105", c.layout, c.variant, ""};
        std::unique_ptr<xkb_keymap, KeymapDeleter> keymap(
            xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
        ASSERT_NE(keymap, nullptr) << name;
        ASSERT_GT(xkb_keymap_num_layouts(keymap.get()), c.active) << name;
        const qt::LetterKeys letters(keymap.get());
        for (int row = 0; row < 4; ++row) {
            std::string got;
            for (const char* key : kRows[row]) {
                if (!key) break;
                const xkb_keycode_t code = xkb_keymap_key_by_name(keymap.get(), key);
                ASSERT_NE(code, XKB_KEYCODE_INVALID) << key;
                const int letter = letters.letterOf(code, c.active);
                got += letter ? static_cast<char>(letter) : '.';
            }
            EXPECT_EQ(got, c.rows[row]) << name << " row " << row;
        }
    }
    xkb_context_unref(context);
}

}  // namespace
}  // namespace vl
