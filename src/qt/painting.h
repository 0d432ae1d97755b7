// Drawing a screen from the model: background, labels, images, lines and picture
// boxes, back to front as the design lists them.
#pragma once

#include <QFont>
#include <QRectF>

#include "runtime/screen.h"

class QPainter;

namespace vl {
class QtHost;
}

namespace vl::qt {

void paintScreen(QPainter& p, QtHost& host, const Screen& screen);
// Where a label's caption is drawn (it may reach past the label) and, if asked, in which font.
QRectF captionRect(const Control& c, QFont* fontOut);

}  // namespace vl::qt
