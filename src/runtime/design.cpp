/*
 * Builds design-table rows for each control kind. Every maker starts from a default ControlSpec
 * with only the kind and name set, then fills what that kind needs, such as a text box's white
 * back and frame or a timer's interval and enabled flag. The shared title strip and close box are
 * built from these makers and the fluent setters.
 */
#include "design.h"

namespace vl {

namespace {
ControlSpec make(Kind kind, std::string name) {
    ControlSpec s;
    s.kind = kind;
    s.name = std::move(name);
    return s;
}
}  // namespace

ControlSpec label(std::string name, std::string caption) {
    ControlSpec s = make(Kind::Label, std::move(name));
    s.caption = std::move(caption);
    return s;
}

ControlSpec image(std::string name, std::string picture) {
    ControlSpec s = make(Kind::Image, std::move(name));
    s.picture = std::move(picture);
    return s;
}

ControlSpec line(std::string name) { return make(Kind::Line, std::move(name)); }

ControlSpec pictureBox(std::string name) { return make(Kind::PictureBox, std::move(name)); }

ControlSpec textBox(std::string name) {
    ControlSpec s = make(Kind::TextBox, std::move(name));
    s.back = kWhite;
    s.border = true;
    return s;
}

ControlSpec webBrowser(std::string name) { return make(Kind::WebBrowser, std::move(name)); }

ControlSpec timer(std::string name, int interval, bool enabled) {
    ControlSpec s = make(Kind::Timer, std::move(name));
    s.interval = interval;
    s.enabled = enabled;
    return s;
}

ControlSpec chart(std::string name) { return make(Kind::Chart, std::move(name)); }

ControlSpec titleStrip(std::string name, int left) {
    return image(std::move(name), "strip").at(left, 0, 7905, 300);
}

ControlSpec closeBox(std::string name, int left, int top) {
    // The close box is a framed, transparent label, and closer() makes its click answer the window
    // system's close request.
    return label(std::move(name)).at(left, top, 135, 135).framed().clear().closer();
}

}  // namespace vl
