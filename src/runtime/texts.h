// The player's language: the designs' texts stay Japanese in the tables, and one lookup
// gives them in the language the session asks for, from gettext catalogues (.mo files).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vl {

// One compiled catalogue: design text to the language's text.
class Catalogue {
public:
    Catalogue() = default;
    // Reads a .mo file; an empty catalogue when it is missing or not one.
    static Catalogue read(const std::string& path);
    bool empty() const { return map_.empty(); }
    const std::string* find(std::string_view designText) const;
    const std::unordered_map<std::string, std::string>& entries() const { return map_; }

private:
    std::unordered_map<std::string, std::string> map_;
};

// The texts of a session: a catalogue and English behind it for what it leaves out;
// neither for the designs' own texts.
struct Texts {
    std::string language;  // the catalogue's folder name; empty for the designs' own
    Catalogue chosen, english;
    std::string operator()(std::string_view designText) const;
};

// Languages the session asks for, first choice first, read as gettext reads them:
// LANGUAGE's list, unless the locale (LC_ALL, else LC_MESSAGES, else LANG) is unset,
// C or POSIX: then none, and the designs' own texts show.
using Getenv = std::function<const char*(const char*)>;
std::vector<std::string> askedLanguages(const Getenv& env);

// The texts for those languages from the first folder holding <lang>/LC_MESSAGES/vorlane2.mo
// (ll_CC@variant, ll_CC, ll@variant, ll, tried in that order): Japanese gives the designs'
// own, a language without a catalogue the next one asked, and when none has one, English.
Texts textsFor(const std::vector<std::string>& asked, const std::vector<std::string>& folders);

// Where catalogues live for a program in programDir: beside it in a build tree,
// the system's locale folder in an installed copy.
std::vector<std::string> catalogueFolders(const std::string& programDir);

// The session's texts, chosen once at start; the designs' own until then.
void useTexts(Texts texts);
// Chooses them from this process's environment, for a program in programDir.
void useSessionTexts(const std::string& programDir);
const Texts& sessionTexts();
// The lookup every screen uses: a design text in the player's language.
std::string text(std::string_view designText);
// A text with one value in it: the first "%1" replaced by value.
std::string text(std::string_view designText, std::string_view value);

}  // namespace vl
