// Key codes of the keys the desktop itself answers (the window system's virtual
// keys); letter keys are the codes of their capitals, 65 to 90.
#pragma once

namespace vl::key {

constexpr int tab = 9;
constexpr int enter = 13;  // Return and the keypad's Enter
constexpr int escape = 27;
constexpr int space = 32;
constexpr int left = 37;
constexpr int up = 38;
constexpr int right = 39;
constexpr int down = 40;

}  // namespace vl::key
