// Plain value types shared by the runtime, the screens and both hosts.
#pragma once

#include <cstdint>
#include <string>

namespace vl {

using Millis = std::int64_t;  // milliseconds on the host's monotonic clock
using Color = std::uint32_t;  // 0xRRGGBB

constexpr Color kBlack = 0x000000;
constexpr Color kWhite = 0xFFFFFF;
// The window system's face colour: shows where no picture reaches.
constexpr Color kFace = 0xF0F0F0;

constexpr int kTwipsPerPixel = 15;

enum class Kind { Label, Image, Line, PictureBox, TextBox, Timer, WebBrowser, Chart };
enum class Align { Left, Right, Center };
// How a screen reader should speak an announcement: a result interrupts, the rest waits its turn.
enum class Politeness { Polite, Assertive };

struct Font {
    std::string family = "ＭＳ Ｐゴシック";  // the default font of the designs
    double size = 9;
    int weight = 400;  // 700 bold, 800 for the heavy display face
    bool underline = false;
};

struct Rect {
    int left = 0, top = 0, width = 0, height = 0;
    int right() const { return left + width; }
    int bottom() const { return top + height; }
    bool contains(int x, int y) const { return x >= left && x < right() && y >= top && y < bottom(); }
    bool empty() const { return width <= 0 || height <= 0; }
};

}  // namespace vl
