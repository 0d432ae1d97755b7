// What a chart control shows. The core fills it; the host draws it: the points of every
// series scaled into the control (time across, value up from zero), then the cells where the
// core placed them. The control's caption is the same chart as text, for screen readers.
#pragma once

#include <string>
#include <vector>

#include "types.h"

namespace vl {

struct ChartPoint {
    double x = 0, y = 0;
};

struct ChartSeries {
    Color color = kBlack;
    bool joined = false;  // a line through the points; else a dot at each
    std::vector<ChartPoint> points;
};

struct ChartCell {
    Rect at;  // twips within the control
    Color back = kFace;
    Color fore = kBlack;
    std::string text;  // drawn centred
};

struct ChartData {
    std::vector<ChartSeries> series;
    std::vector<ChartCell> cells;
};

}  // namespace vl
