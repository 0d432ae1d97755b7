#include "support/harness.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "shell/registry.h"

namespace vl::test {

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vorlane2-test-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a temporary folder");
    path_ = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

void TempDir::write(std::string_view name, std::string_view bytes) const {
    std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempDir::read(std::string_view name) const {
    std::ifstream in(file(name), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool TempDir::exists(std::string_view name) const { return std::filesystem::exists(file(name)); }

Harness::Harness() : host(dir.path()), desk(host, 0) { addAllScreens(desk); }
Harness::Harness(NoScreens) : host(dir.path()), desk(host, 0) {}

void Harness::advance(Millis ms) {
    const Millis end = desk.now() + ms;
    for (auto due = desk.nextDue(); due && *due <= end; due = desk.nextDue()) desk.advanceTo(*due);
    desk.advanceTo(end);
}

std::vector<std::string> Harness::openNames() const {
    std::vector<std::string> names;
    for (const Screen* s : desk.openScreens()) names.push_back(s->name());
    return names;
}

void Harness::keys(std::string_view letters) {
    for (char ch : letters) key(std::toupper(static_cast<unsigned char>(ch)));
}

void Harness::click(std::string_view screen, std::string_view control) {
    const Rect r = c(screen, control).bounds();
    clickAt(screen, r.left + r.width / 2, r.top + r.height / 2);
}

void Harness::clickAt(std::string_view screen, int x, int y) {
    Screen& s = desk.screen(screen);
    desk.mouseMove(s, x, y, 0, false);
    desk.mouseDown(s, x, y, 1, false);
    desk.mouseUp(s, x, y, 1, false);
}

void Harness::drag(std::string_view screen, std::string_view control) {
    Screen& s = desk.screen(screen);
    const Rect r = c(screen, control).bounds();
    const int x = r.left + r.width / 2, y = r.top + r.height / 2;
    desk.mouseDown(s, x, y, 1, false);
    desk.mouseMove(s, x + 150, y + 15, 1, false);
    desk.mouseUp(s, x + 150, y + 15, 1, false);
}

void Harness::hover(std::string_view screen, std::string_view control, int buttons) {
    const Rect r = c(screen, control).bounds();
    desk.mouseMove(desk.screen(screen), r.left + r.width / 2, r.top + r.height / 2, buttons, false);
}

void Harness::type(std::string_view screen, std::string_view box, std::string_view text) {
    Screen& s = desk.screen(screen);
    Control& b = s[box];
    desk.focusTextBox(s, b);
    for (char ch : text) {
        const int got = desk.keyPress(static_cast<unsigned char>(ch));
        if (got != 0 && got != '\r') b.setText(b.text() + static_cast<char>(got));
    }
}

}  // namespace vl::test
