// What assistive technology sees of the game: each screen window with its
// controls read from the core's model — clickable labels and images as buttons,
// other labels as text, text boxes as the editable text they are, the keyboard
// mark as the focus — and the letter to type announced when it changes.
#pragma once

class QString;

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
// Says a text to a screen reader from a window, whether or not it has the focus.
// Before Qt 6.8 there is no such event: the text becomes the description of the
// window's focused object (or of the window), which readers speak when it changes.
void announce(ScreenWindow& window, const QString& text, bool assertive);

}  // namespace vl::qt
