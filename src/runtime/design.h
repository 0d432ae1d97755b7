// Design tables: a screen's window and its controls as the designer left them.
// Rows are listed back to front; timers tick in table order when due together.
#pragma once

#include <string>
#include <vector>

#include "types.h"

namespace vl {

struct FormSpec {
    std::string name;
    int left = 0, top = 0, width = 0, height = 0;
    Color back = kFace;
    bool icon = false;  // only the title menu carries the program's icon
};

struct ControlSpec {
    Kind kind = Kind::Label;
    std::string name;
    int index = -1;          // member of a control array, or -1
    std::string parent;      // containing picture box, or empty
    std::string caption;     // label caption, text box text
    int left = 0, top = 0, width = 0, height = 0;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // lines
    Align align = Align::Left;
    bool transparent = false;  // labels are opaque unless the design says so
    Color back = kFace;
    Color fore = kBlack;
    bool border = false;  // the thin sunken frame
    Font font;
    std::string tip;
    bool visible = true;
    bool enabled = true;
    std::string picture;  // name of a built-in picture
    int lineWidth = 1;    // pixels
    int interval = 0;     // timers, ms
    bool closes = false;  // its click is what a close request from the window system does

    // Fluent setters so a table row reads like the design it copies.
    ControlSpec& at(int l, int t, int w, int h) { left = l, top = t, width = w, height = h; return *this; }
    ControlSpec& from(int ax1, int ay1, int ax2, int ay2) { x1 = ax1, y1 = ay1, x2 = ax2, y2 = ay2; return *this; }
    ControlSpec& idx(int i) { index = i; return *this; }
    ControlSpec& in(std::string p) { parent = std::move(p); return *this; }
    ControlSpec& face(std::string family, double size, int weight = 700) { font.family = std::move(family), font.size = size, font.weight = weight; return *this; }
    ControlSpec& underlined() { font.underline = true; return *this; }
    ControlSpec& foreColor(Color c) { fore = c; return *this; }
    ControlSpec& backColor(Color c) { back = c; return *this; }
    ControlSpec& color(Color c) { fore = c; return *this; }  // lines: border colour
    ControlSpec& width_(int px) { lineWidth = px; return *this; }
    ControlSpec& clear() { transparent = true; return *this; }
    ControlSpec& opaque() { transparent = false; return *this; }
    ControlSpec& framed() { border = true; return *this; }
    ControlSpec& centred() { align = Align::Center; return *this; }
    ControlSpec& right() { align = Align::Right; return *this; }
    ControlSpec& tooltip(std::string t) { tip = std::move(t); return *this; }
    ControlSpec& hidden() { visible = false; return *this; }
    ControlSpec& disabled() { enabled = false; return *this; }
    ControlSpec& pic(std::string p) { picture = std::move(p); return *this; }
    ControlSpec& closer() { closes = true; return *this; }
};

// Row makers, one per control kind.
ControlSpec label(std::string name, std::string caption = {});
ControlSpec image(std::string name, std::string picture = {});
ControlSpec line(std::string name);
ControlSpec pictureBox(std::string name);
ControlSpec textBox(std::string name);
ControlSpec webBrowser(std::string name);
ControlSpec timer(std::string name, int interval, bool enabled);
// A picture drawn from data the screen gives it (chart.h); its caption says the same in words.
ControlSpec chart(std::string name);

// Pieces every titled screen shares: the title strip at the top and the close box.
ControlSpec titleStrip(std::string name, int left);
ControlSpec closeBox(std::string name, int left, int top);

// Design font names as the designers wrote them; the Qt host maps them to installed faces.
namespace fonts {
inline const std::string westminster = "Westminster";
inline const std::string tempus = "Tempus Sans ITC";
inline const std::string courier = "Courier New";
inline const std::string lucida = "Lucida Console";
inline const std::string verdana = "Verdana";
inline const std::string pMincho = "ＭＳ Ｐ明朝";
inline const std::string mincho = "ＭＳ 明朝";
inline const std::string pGothic = "ＭＳ Ｐゴシック";
}  // namespace fonts

struct Design {
    FormSpec form;
    std::vector<ControlSpec> controls;
};

}  // namespace vl
