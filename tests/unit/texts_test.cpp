// The player's language: which catalogue a session's environment picks, and every text
// of every screen in Japanese (the designs' own), with no language chosen, and in English.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>

#include "runtime/texts.h"
#include "support/harness.h"

using vl::test::Harness;
using vl::test::TempDir;

namespace {

using Env = std::map<std::string, std::string>;

// Copies the map into the returned lookup, so the pointers it hands out stay valid for as long as
// that lookup lives; a name missing from the map reads as unset (nullptr), as a real getenv would.
vl::Getenv getenvOf(const Env& env) {
    return [env](const char* name) -> const char* {
        const auto it = env.find(name);
        return it == env.end() ? nullptr : it->second.c_str();
    };
}

// Unless a test passes its own folders, catalogues are searched only in the folders beside the
// build, so a language with no catalogue there resolves to English.
vl::Texts textsOf(const Env& env, std::vector<std::string> folders = vl::catalogueFolders(VL_PROGRAM_DIR)) {
    return vl::textsFor(vl::askedLanguages(getenvOf(env)), folders);
}

// The session's texts for one test, and the designs' own again afterwards.
struct SessionTexts {
    // Installs the texts for the whole process; the destructor's empty Texts puts the designs' own
    // texts back, even when an expectation fails.
    explicit SessionTexts(vl::Texts t) { vl::useTexts(std::move(t)); }
    ~SessionTexts() { vl::useTexts({}); }
};

// Kana, kanji, CJK punctuation and full-width forms.
bool hasJapanese(const std::string& s) {
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        // The UTF-8 sequence length comes from the lead byte alone. For example, "あ" is E3 81 82:
        // n = 3, the lead contributes E3 & 0x0F = 3, then (3 << 6) | 0x01 = 0xC1, then (0xC1 << 6)
        // | 0x02 = 0x3042, which falls inside the kana range.
        const int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t c = n == 1 ? b : b & (0x7F >> n);
        // The bound on i + k stops a sequence cut short at the end of the string from reading past
        // it; the partial code point is still tested.
        for (int k = 1; k < n && i + std::size_t(k) < s.size(); ++k) c = (c << 6) | (s[i + std::size_t(k)] & 0x3F);
        if ((c >= 0x3000 && c <= 0x30FF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xFF00 && c <= 0xFFEF))
            return true;
        i += std::size_t(n);
    }
    return false;
}

}  // namespace

// An empty list means no language was asked for. Going by the cases: LC_ALL outranks LC_MESSAGES,
// which outranks LANG; an empty value counts as unset; LANGUAGE's colon-separated list wins unless
// the locale is C, and a list with no names falls back to the locale.
TEST(Texts, TheSessionAsksForLanguagesAsGettextReadsTheEnvironment) {
    const struct {
        Env env;
        std::vector<std::string> asked;
    } cases[] = {
        {{}, {}},
        {{{"LANG", "C"}}, {}},
        {{{"LANG", "POSIX"}}, {}},
        {{{"LANG", "C.UTF-8"}, {"LANGUAGE", "en"}}, {}},  // C ignores LANGUAGE
        {{{"LC_ALL", "C"}, {"LANG", "en_US.UTF-8"}}, {}},
        {{{"LANG", "en_US.UTF-8"}}, {"en_US.UTF-8"}},
        {{{"LANG", "ja_JP.UTF-8"}, {"LC_MESSAGES", "de_DE.UTF-8"}}, {"de_DE.UTF-8"}},
        {{{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "fr_FR"}, {"LC_ALL", "ja_JP.UTF-8"}}, {"ja_JP.UTF-8"}},
        {{{"LANG", "fr_FR.UTF-8"}, {"LANGUAGE", "de:en"}}, {"de", "en"}},
        {{{"LANG", "fr_FR.UTF-8"}, {"LANGUAGE", ":"}}, {"fr_FR.UTF-8"}},
        {{{"LANG", ""}, {"LC_MESSAGES", "sv_SE"}}, {"sv_SE"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.env));
        EXPECT_EQ(vl::askedLanguages(getenvOf(c.env)), c.asked);
    }
}

// Every non-empty caption and tip of every screen's design rows is passed through the session's
// texts. Design sessions must return each one unchanged. The others must replace each Japanese
// design with text free of Japanese and leave English designs as they are.
TEST(Texts, EveryScreenTextHasAValueInJapaneseWithoutALanguageAndInEnglish) {
    // A locale that is not generated still counts: only the variables decide.
    const struct {
        const char* name;
        Env env;
        bool designs;  // the designs' own texts, byte for byte
    } sessions[] = {
        {"ja", {{"LANG", "ja_JP.UTF-8"}}, true},
        {"ja first", {{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "ja:en"}}, true},
        {"C", {}, true},
        {"C.UTF-8", {{"LANG", "C.UTF-8"}}, true},
        {"en", {{"LANG", "en_US.UTF-8"}}, false},
        {"en@ variant", {{"LC_ALL", "en_GB.ISO-8859-1@euro"}}, false},
        {"no catalogue", {{"LANG", "de_DE.UTF-8"}}, false},
        {"none listed has one", {{"LANG", "ru_RU.UTF-8"}, {"LANGUAGE", "ru:el"}}, false},
    };
    for (const auto& s : sessions) {
        SCOPED_TRACE(s.name);
        const vl::Texts t = textsOf(s.env);
        // German and the ru:el list both land on "en" because no catalogue for them sits beside
        // the build.
        EXPECT_EQ(t.language, s.designs ? "" : "en");
        Harness h;
        // Collecting the Japanese designs lets the check below prove that the loop walked the real
        // screen tables rather than empty ones.
        std::set<std::string> japanese;
        for (const auto& screen : h.desk.screens()) {
            for (const vl::ControlSpec& row : screen->rows()) {
                for (const std::string* design : {&row.caption, &row.tip}) {
                    if (design->empty()) continue;
                    SCOPED_TRACE(screen->name() + "." + row.name + ": " + *design);
                    const std::string shown = t(*design);
                    if (hasJapanese(*design)) japanese.insert(*design);
                    EXPECT_FALSE(shown.empty());
                    if (s.designs || !hasJapanese(*design)) {
                        EXPECT_EQ(shown, *design) << "as designed; captions already English stay";
                    } else {
                        EXPECT_FALSE(hasJapanese(shown)) << shown;
                    }
                }
            }
        }
        // The tables the loop read are the screens' own: a text of each screen that has one.
        for (const char* design : {"ゲームモード選択画面に行く", "６０秒間でどれだけタイプできるかを計ります。", "あなたの成績",
                                   "OXBE-SOFTWAREホームページに接続する？"})
            EXPECT_TRUE(japanese.count(design)) << design;
    }
    // Texts the screens set as they run are entries of the same catalogue.
    const vl::Texts en = textsOf({{"LANG", "en_US.UTF-8"}});
    // Texts set while the screens run come from the chosen catalogue's entries, so each of them
    // must be English too.
    for (const auto& [id, str] : en.chosen.entries()) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(hasJapanese(str)) << str;
    }
}

TEST(Texts, TheScreensShowTheSessionsTextsAsTheyRun) {
    const struct {
        Env env;
        std::string prompt, count, accessing, home;
    } cases[] = {
        {{}, "これをタイプせよ!!!", " \"0\"回 ", "サーバーにアクセスしています。", "qrc:/vorlane2/home.html"},
        {{{"LANG", "en_US.UTF-8"}}, "Type this!!!", " \"0\" keys ", "Accessing the server.",
         "qrc:/vorlane2/home.en.html"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prompt);
        // Declared before the Harness, so the harness is destroyed first and the texts are
        // restored only afterwards.
        SessionTexts session(textsOf(c.env));
        Harness h;
        h.start("main");
        h.click("main", "Label3");
        h.click("gemenu", "Label6");
        EXPECT_EQ(h.caption("zevoruvi", "Label2"), c.prompt);
        // No keys are pressed, so the count reads 0 and the rank is POOR; the next 3000 ms let the
        // result box hand over to the title menu.
        h.advance(60000);
        EXPECT_EQ(h.caption("zevoruvi", "Label8"), c.count);
        EXPECT_EQ(h.caption("zevoruvi", "Label9"), "POOR");
        h.advance(3000);
        h.click("main", "Label4");
        h.host.webBusy = true;
        h.click("info", "Label7");
        EXPECT_EQ(h.host.navigated, std::vector<std::string>{c.home});
        h.advance(500);
        EXPECT_EQ(h.caption("info", "Label10"), c.accessing);
    }
}

TEST(Texts, ANewCatalogueIsALanguageAndWhatItLeavesOutIsEnglish) {
    // A translator's .po, compiled as the build compiles them, in a folder beside the build's.
    TempDir dir;
    dir.write("de.po",
              "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
              "msgid \"あなたの成績\"\nmsgstr \"Dein Ergebnis\"\n\n"
              "msgid \"これをタイプせよ!!!\"\nmsgstr \"\"\n");
    const std::string folder = dir.path() + "/de/LC_MESSAGES";
    // Needs msgfmt on the PATH; the catalogue must be named vorlane2.mo under <lang>/LC_MESSAGES
    // to be found.
    ASSERT_EQ(std::system(("mkdir -p '" + folder + "' && msgfmt -o '" + folder + "/vorlane2.mo' '" +
                           dir.file("de.po") + "'").c_str()),
              0);
    std::vector<std::string> folders = vl::catalogueFolders(VL_PROGRAM_DIR);
    folders.push_back(dir.path());
    // A region or codeset suffix is stripped until a catalogue matches, so all three names resolve
    // to "de".
    for (const char* lang : {"de_DE.UTF-8", "de_AT", "de"}) {
        SCOPED_TRACE(lang);
        const vl::Texts t = textsOf({{"LANG", lang}}, folders);
        EXPECT_EQ(t.language, "de");
        EXPECT_EQ(t("あなたの成績"), "Dein Ergebnis");
        // An empty msgstr counts as untranslated and falls back to the English text, not to the
        // Japanese design.
        EXPECT_EQ(t("これをタイプせよ!!!"), "Type this!!!") << "untranslated: English";
        EXPECT_EQ(t("SCORE"), "SCORE");
    }
    // fr has no catalogue, so the next listed language, de, is taken ahead of en.
    EXPECT_EQ(textsOf({{"LANG", "fr_FR"}, {"LANGUAGE", "fr:de:en"}}, folders).language, "de");
    // A file that is not a catalogue is no catalogue.
    std::filesystem::create_directories(dir.file("xx/LC_MESSAGES"));
    dir.write("xx/LC_MESSAGES/vorlane2.mo", "not a catalogue");
    EXPECT_EQ(textsOf({{"LANG", "xx"}}, {dir.path()}).language, "en");
    // A source .po is not a compiled catalogue, so reading one yields no entries.
    EXPECT_TRUE(vl::Catalogue::read(dir.file("de.po")).empty());
}
