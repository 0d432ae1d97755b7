#include "qt/chart_painting.h"

#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <limits>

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
    for (const ChartSeries& s : d.series) {
        QPolygonF points;
        points.reserve(static_cast<qsizetype>(s.points.size()));
        for (const ChartPoint& pt : s.points) points.append(place(pt));
        if (s.joined) {
            p.setRenderHint(QPainter::Antialiasing, true);
            p.setPen(QPen(toColor(s.color), 1.5));
            p.drawPolyline(points);
            p.setRenderHint(QPainter::Antialiasing, false);
        } else {
            // Ten years of games are a hundred thousand dots: square ones, without smoothing.
            p.setPen(QPen(toColor(s.color), 2, Qt::SolidLine, Qt::SquareCap));
            p.drawPoints(points);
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
