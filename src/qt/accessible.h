// What assistive technology sees of the game: each screen window with its
// controls read from the core's model — clickable labels and images as buttons,
// other labels as text, text boxes as the editable text they are, the keyboard
// mark as the focus — and the letter to type announced when it changes.
#pragma once

namespace vl {
class QtHost;
}

namespace vl::qt {

class ScreenWindow;

// Once, when the host is made; the host carries out the buttons' presses.
void installAccessibility(QtHost& host);
// After every dispatch: tells assistive technology where the mark went and
// which letters changed. Costs nothing while no one listens.
void updateAccessibility(ScreenWindow& window);

}  // namespace vl::qt
