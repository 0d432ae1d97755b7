// Drawing a screen from the model: background, labels, images, lines and picture
// boxes, back to front as the design lists them.
#pragma once

#include <QFont>
#include <QRectF>

#include "qt/fonts.h"

#include "runtime/screen.h"

class QPainter;

namespace vl {
class QtHost;
}

namespace vl::qt {

void paintScreen(QPainter& p, QtHost& host, const Screen& screen);
// How a label's caption is drawn: the area it may ink (a single letter may reach
// a little past its label, never onto a neighbour), the face placed as the
// designed one, and the alignment.
struct CaptionLayout {
    QRectF rect;
    Placement place;
    int flags = 0;
};
CaptionLayout captionLayout(const Screen& screen, const Control& c);
// The pixels a caption may ink, whole pixels.
QRect captionArea(const Screen& screen, const Control& c);
// The area each label's caption may have inked when the screen was last painted,
// so a repaint also clears what a longer caption left; empty where none is known.
QRect lastInk(const Screen& screen, int controlId);

}  // namespace vl::qt
