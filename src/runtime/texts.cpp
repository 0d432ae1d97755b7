/*
 * Reads gettext .mo catalogues and chooses the session's catalogue from the environment.
 * askedLanguages reads the locale variables. textsFor then tries each asked name and its shorter
 * forms in each folder, and the result is kept in one function-local Texts that every text() call
 * reads. A lookup falls back from the chosen catalogue to English, then to the design text itself.
 */
#include "texts.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>

#ifndef VL_LOCALE_FROM_PROGRAM
// Relative to the program's folder; a build can define it. catalogueFolders tries it after the
// folder beside the program.
#define VL_LOCALE_FROM_PROGRAM "../../../share/locale"
#endif

namespace vl {

namespace {

// The .mo magic number as read in little-endian order; the swapped value means the file is in the
// other byte order, and every word is then byte-swapped.
constexpr std::uint32_t kMagic = 0x950412de;
constexpr std::uint32_t kMagicSwapped = 0xde120495;

std::uint32_t word(const std::string& b, std::size_t at, bool swapped) {
    // A word past the end reads as 0, so a truncated file gives zero counts and offsets instead of
    // reading out of range.
    if (at + 4 > b.size()) return 0;
    std::uint32_t w = 0;
    for (int i = 0; i < 4; ++i) w |= std::uint32_t(static_cast<unsigned char>(b[at + std::size_t(i)])) << (8 * i);
    if (swapped) w = (w >> 24) | ((w >> 8) & 0xff00) | ((w << 8) & 0xff0000) | (w << 24);
    return w;
}

// The string a table row points at, or nullopt-like false when it lies outside the file.
bool piece(const std::string& b, std::size_t row, bool swapped, std::string& out) {
    // A table row holds length then offset; testing len against size - at avoids the overflow that
    // at + len could cause.
    const std::size_t len = word(b, row, swapped), at = word(b, row + 4, swapped);
    if (at > b.size() || len > b.size() - at) return false;
    out.assign(b, at, len);
    return true;
}

bool designOwn(std::string_view lang) {
    return lang == "C" || lang == "POSIX" || lang.starts_with("C.") || lang.starts_with("POSIX.");
}

// ll_CC.codeset@variant: the names to look for, most particular first.
std::vector<std::string> variants(std::string_view lang) {
    std::string_view variant;
    // For "de_AT.UTF-8@euro": variant is "@euro", lang becomes "de_AT" and ll "de", giving
    // de_AT@euro, de_AT, de@euro, de.
    if (const auto at = lang.find('@'); at != std::string_view::npos) variant = lang.substr(at), lang = lang.substr(0, at);
    if (const auto dot = lang.find('.'); dot != std::string_view::npos) lang = lang.substr(0, dot);
    const std::string_view ll = lang.substr(0, lang.find('_'));
    std::vector<std::string> names;
    auto add = [&](std::string s) {
        // Empty and repeated names are skipped, so "de" alone yields just "de".
        if (!s.empty() && std::find(names.begin(), names.end(), s) == names.end()) names.push_back(std::move(s));
    };
    if (!variant.empty()) add(std::string(lang) + std::string(variant));
    add(std::string(lang));
    if (!variant.empty()) add(std::string(ll) + std::string(variant));
    add(std::string(ll));
    return names;
}

Catalogue find(const std::string& name, const std::vector<std::string>& folders) {
    for (const std::string& folder : folders) {
        // An unreadable, malformed or entry-less file counts as missing, and the next folder is
        // tried.
        Catalogue c = Catalogue::read(folder + "/" + name + "/LC_MESSAGES/vorlane2.mo");
        if (!c.empty()) return c;
    }
    return {};
}

Texts& session() {
    // Default Texts has an empty language, so text() returns design texts until useTexts replaces
    // this.
    static Texts texts;
    return texts;
}

}  // namespace

Catalogue Catalogue::read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string b{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    Catalogue c;
    const std::uint32_t magic = word(b, 0, false);
    if (magic != kMagic && magic != kMagicSwapped) return c;
    const bool swapped = magic == kMagicSwapped;
    // The header words at 8, 12 and 16 are the string count and the offsets of the original and
    // translated tables.
    const std::size_t n = word(b, 8, swapped), ids = word(b, 12, swapped), strs = word(b, 16, swapped);
    for (std::size_t i = 0; i < n; ++i) {
        std::string id, str;
        // One row pointing outside the file discards the whole catalogue, not just that entry.
        if (!piece(b, ids + 8 * i, swapped, id) || !piece(b, strs + 8 * i, swapped, str)) return {};
        if (id.empty()) continue;  // the header
        // Plural forms: the singular and the first form.
        if (const auto z = id.find('\0'); z != std::string::npos) id.resize(z);
        if (const auto z = str.find('\0'); z != std::string::npos) str.resize(z);
        // Empty translations are left out, so those lookups fall through to English or the design
        // text.
        if (!str.empty()) c.map_.emplace(std::move(id), std::move(str));
    }
    return c;
}

const std::string* Catalogue::find(std::string_view designText) const {
    const auto it = map_.find(std::string(designText));
    return it == map_.end() ? nullptr : &it->second;
}

std::string Texts::operator()(std::string_view designText) const {
    if (language.empty() || designText.empty()) return std::string(designText);
    if (const std::string* s = chosen.find(designText)) return *s;
    if (const std::string* s = english.find(designText)) return *s;
    return std::string(designText);
}

std::vector<std::string> askedLanguages(const Getenv& env) {
    auto get = [&](const char* name) -> std::string_view {
        const char* v = env(name);
        return v ? v : "";
    };
    std::string_view locale = get("LC_ALL");
    // LC_ALL wins over LC_MESSAGES, which wins over LANG.
    if (locale.empty()) locale = get("LC_MESSAGES");
    if (locale.empty()) locale = get("LANG");
    if (locale.empty() || designOwn(locale)) return {};
    std::vector<std::string> asked;
    std::string_view list = get("LANGUAGE");
    while (!list.empty()) {
        const auto colon = list.find(':');
        // Empty entries are skipped: "fr::de" gives fr then de, and a trailing colon adds nothing.
        if (colon != 0) asked.emplace_back(list.substr(0, colon));
        list = colon == std::string_view::npos ? std::string_view{} : list.substr(colon + 1);
    }
    // Without LANGUAGE the locale itself is the only choice, such as "de_DE.UTF-8", which variants
    // reduces to de_DE and de.
    if (asked.empty()) asked.emplace_back(locale);
    return asked;
}

Texts textsFor(const std::vector<std::string>& asked, const std::vector<std::string>& folders) {
    for (const std::string& lang : asked) {
        // Japanese is the designs' own; so is C in the list, where gettext stops looking.
        if (designOwn(lang) || lang == "ja" || lang.starts_with("ja_") || lang.starts_with("ja.") ||
            lang.starts_with("ja@"))
            return {};
        for (const std::string& name : variants(lang)) {
            Catalogue c = find(name, folders);
            if (c.empty()) continue;
            Texts t{name, std::move(c), {}};
            // English sits behind any other chosen catalogue; when English is the chosen one,
            // english stays empty.
            if (name != "en") t.english = find("en", folders);
            return t;
        }
    }
    // No asked languages means the designs' own texts. Otherwise the language is "en" even if no
    // English catalogue exists, and then lookups return the design texts.
    if (asked.empty()) return {};
    return {"en", find("en", folders), {}};
}

std::vector<std::string> catalogueFolders(const std::string& programDir) {
    return {programDir + "/locale", programDir + "/" + VL_LOCALE_FROM_PROGRAM};
}

void useTexts(Texts texts) { session() = std::move(texts); }

void useSessionTexts(const std::string& programDir) {
    // std::getenv converts directly to Getenv; tests can pass their own lookup instead.
    useTexts(textsFor(askedLanguages(std::getenv), catalogueFolders(programDir)));
}

const Texts& sessionTexts() { return session(); }

std::string text(std::string_view designText) { return session()(designText); }

std::string text(std::string_view designText, std::string_view value) {
    std::string s = text(designText);
    // Only the first "%1" is replaced: "score %1" with "12" gives "score 12", and a translation
    // without "%1" is returned unchanged.
    if (const auto at = s.find("%1"); at != std::string::npos) s.replace(at, 2, value);
    return s;
}

}  // namespace vl
