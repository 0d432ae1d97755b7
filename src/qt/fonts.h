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
QFont fittedFont(const QFont& font, const QString& text, const QSizeF& box, int flags);
// Default font of tooltips and text boxes.
QFont defaultUiFont();

}  // namespace vl::qt
