#include "qt/chart_painting.h"

#include <QPainter>
#include <algorithm>
#include <limits>
#include <vector>

#include "qt/fonts.h"
#include "runtime/design.h"

namespace vl::qt {

namespace {

QColor toColor(Color c) { return QColor::fromRgb(static_cast<QRgb>(c & 0xFFFFFF)); }

struct Range {
    double lo = std::numeric_limits<double>::max(), hi = std::numeric_limits<double>::lowest();
    void take(double v) { lo = std::min(lo, v), hi = std::max(hi, v); }
    bool empty() const { return lo > hi; }
    // Where v falls from 0 to 1; a range of one value puts it in the middle.
    double at(double v) const { return hi > lo ? (v - lo) / (hi - lo) : 0.5; }
};

void plot(QPainter& p, const ChartData& d, const QRectF& box) {
    Range x, y;
    y.take(0);  // values stand on zero, so the heights compare
    for (const ChartSeries& s : d.series)
        for (const ChartPoint& pt : s.points) x.take(pt.x), y.take(pt.y);
    if (x.empty()) return;
    const QRectF area = box.adjusted(5, 14, -5, -5);
    auto place = [&](const ChartPoint& pt) {
        return QPointF(area.left() + x.at(pt.x) * area.width(), area.bottom() - y.at(pt.y) * area.height());
    };
    p.setPen(QColor(0xC0, 0xC0, 0xC0));
    p.drawLine(place({x.lo, 0}), place({x.hi, 0}));
    // The top of the scale, so the heights read as numbers.
    Font face;
    face.family = fonts::courier, face.size = 8, face.weight = 700;
    p.setFont(placementFor(face).font);
    p.setPen(QColor(0x60, 0x60, 0x60));
    p.drawText(QRectF(box.left() + 4, box.top() + 1, box.width() - 8, 12), Qt::AlignLeft | Qt::AlignTop,
               QString::number(static_cast<qlonglong>(y.hi)));
    // Ten years of games are a hundred thousand points on a few hundred pixels: each pixel
    // column is drawn once, from the points that fall in it.
    const int columns = std::max(1, static_cast<int>(area.width()) + 1);
    for (const ChartSeries& s : d.series) {
        if (s.joined) {
            // The line through a column's first, lowest, highest and last point keeps its shape.
            struct Column {
                double first, low, high, last;
                bool any = false;
            };
            std::vector<Column> cols(static_cast<std::size_t>(columns));
            for (const ChartPoint& pt : s.points) {
                const QPointF at = place(pt);
                Column& c = cols[static_cast<std::size_t>(std::clamp(static_cast<int>(at.x() - area.left()), 0, columns - 1))];
                if (!c.any) c = {at.y(), at.y(), at.y(), at.y(), true};
                c.low = std::max(c.low, at.y()), c.high = std::min(c.high, at.y()), c.last = at.y();
            }
            // A stroke down each column and one on to the next, two pixels wide and not smoothed:
            // a smoothed line of a thousand turns took longer than all the rest of the screen.
            std::vector<QLineF> strokes;
            const Column* before = nullptr;
            double beforeX = 0;
            for (int i = 0; i < columns; ++i) {
                const Column& c = cols[static_cast<std::size_t>(i)];
                if (!c.any) continue;
                const double x = area.left() + i;
                if (before) strokes.emplace_back(beforeX, before->last, x, c.first);
                strokes.emplace_back(x, c.low, x, c.high);
                before = &c, beforeX = x;
            }
            p.setPen(QPen(toColor(s.color), 2));
            p.drawLines(strokes.data(), static_cast<int>(strokes.size()));
        } else {
            // A dot of three pixels for every pixel that holds a game.
            const int rows = std::max(1, static_cast<int>(area.height()) + 1);
            std::vector<bool> seen(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows));
            std::vector<QRectF> dots;
            for (const ChartPoint& pt : s.points) {
                const QPointF at = place(pt);
                const int cx = std::clamp(static_cast<int>(at.x() - area.left()), 0, columns - 1);
                const int cy = std::clamp(static_cast<int>(at.y() - area.top()), 0, rows - 1);
                auto bit = seen.begin() + static_cast<std::ptrdiff_t>(cy) * columns + cx;
                if (*bit) continue;
                *bit = true;
                dots.emplace_back(area.left() + cx - 1, area.top() + cy - 1, 3, 3);
            }
            p.setPen(Qt::NoPen);
            p.setBrush(toColor(s.color));
            p.drawRects(dots.data(), static_cast<int>(dots.size()));
            p.setBrush(Qt::NoBrush);
        }
    }
}

}  // namespace

void paintChart(QPainter& p, const Control& c, const QRectF& box) {
    const ChartData& d = c.chart();
    p.save();
    p.setClipRect(box, Qt::IntersectClip);
    if (!c.transparent()) p.fillRect(box, toColor(c.backColor()));
    plot(p, d, box);
    Font face;
    face.family = fonts::courier, face.size = 10, face.weight = 700;
    p.setFont(placementFor(face).font);
    for (const ChartCell& cell : d.cells) {
        const QRectF r(box.left() + cell.at.left / double(kTwipsPerPixel), box.top() + cell.at.top / double(kTwipsPerPixel),
                       cell.at.width / double(kTwipsPerPixel), cell.at.height / double(kTwipsPerPixel));
        p.fillRect(r, toColor(cell.back));
        if (cell.text.empty()) continue;
        p.setPen(toColor(cell.fore));
        p.drawText(r, Qt::AlignCenter, QString::fromStdString(cell.text));
    }
    p.restore();
}

}  // namespace vl::qt
