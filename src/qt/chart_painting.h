// Drawing a chart control from the data its screen gave it.
#pragma once

#include <QRectF>

#include "runtime/control.h"

class QPainter;

namespace vl::qt {

// Inside box (pixels): the back colour unless the chart is clear, the series scaled into
// it, then the cells at their places.
void paintChart(QPainter& p, const Control& c, const QRectF& box);

}  // namespace vl::qt
