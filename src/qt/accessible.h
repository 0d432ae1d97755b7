// What assistive technology sees of the game: each screen window, named by its title, with
// its controls read from the core's model — clickable labels and images as buttons, other
// labels as text, text boxes as the editable text they are, the keyboard mark as the focus —
// and the letter to type spoken as it appears, by taking the focus to it.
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
// Says a text to a screen reader from a window. Before Qt 6.8 there is no announcement:
// the text shows as a notice of the window, at once when the window is active, else when
// it becomes active.
void announce(ScreenWindow& window, const QString& text, bool assertive);

}  // namespace vl::qt
