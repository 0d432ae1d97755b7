// Qt keys to the key codes the screens' KeyDown handlers know (Windows virtual keys).
#pragma once

class QKeyEvent;

namespace vl::qt {

// Reads the desktop's keyboard layouts, so the first key pays nothing for it.
void watchKeyboardLayouts();
// 0 when the key has no code worth passing on.
int keyCodeOf(const QKeyEvent& e);
// The character a key types into a text box (13 for Enter), or 0 for none.
int charCodeOf(const QKeyEvent& e);

}  // namespace vl::qt
