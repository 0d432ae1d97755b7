// The designs name Windows faces; these are the free faces that stand in for them.
#pragma once

#include <QFont>
#include <QSizeF>
#include <QStringList>

#include "runtime/types.h"

namespace vl::qt {

// Installed families for a design family, best first, ending in a Japanese face
// so Japanese text never falls back to boxes.
QStringList familiesFor(const std::string& designFamily);
// The font a control draws with: pixel size as the design's points at 96 dpi.
QFont fontFor(const Font& f);
// The substitute faces run wider than the designed ones: a caption that would
// need more lines than its label shows, or a word wider than the label, is
// drawn condensed (down to 70%) so it fits the label as it did in the design.
// Lines stand lineSpacing apart, or the font's own spacing when it is 0.
QFont fittedFont(const QFont& font, const QString& text, const QSizeF& box, int flags, double lineSpacing = 0);
// A designed face's vertical metrics and average width, in ems; 0 where unknown.
struct FaceMetrics {
    double ascent = 0, descent = 0, capHeight = 0, avgWidth = 0;
};
// The published metrics of a face the designs name, or null where none are known.
const FaceMetrics* designMetrics(const std::string& designFamily);

// Where a caption's substitute face stands so its glyphs fall where the designed
// face's would: capitals as tall, the first baseline as far below the label's
// top, lines as far apart.
struct Placement {
    QFont font;
    double baseline = 0;     // first baseline below the caption's top, pixels
    double lineSpacing = 0;  // from one baseline to the next, pixels
};
Placement placementFor(const Font& f);

// Default font of tooltips and text boxes.
QFont defaultUiFont();

}  // namespace vl::qt
