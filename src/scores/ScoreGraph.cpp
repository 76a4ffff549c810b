/*
 * Paints a score history as curves over a grid of percentages, in one of two views picked by the
 * history's steady flag: scan ticks placed by slot, or time bins placed by their milliseconds.
 * paintEvent lays out the plot, draws legend and axes, then clips to the plot and hands painter
 * and history to the drawing functions of the view in force. Later calls paint over earlier ones,
 * so the marks lie beneath the curves. No layout is kept between paints. The history is held by
 * reference and has to outlive the widget.
 */
#include "scores/ScoreGraph.h"

#include "scores/ScoreHistory.h"

#include <QPainter>
#include <QPainterPath>

namespace scores {
namespace {

const QColor Block1Colour(0x1f, 0x77, 0xb4);
const QColor Block2Colour(0xe0, 0x6c, 0x00);
const QColor ThresholdColour(0x20, 0x20, 0x20);
const QColor ArmedColour(0x2c, 0xa0, 0x2c);
const QColor PassageColour(0xc0, 0x20, 0x60);

constexpr int LeftMargin = 40, RightMargin = 10, TopMargin = 24, BottomMargin = 20;

// Where each tick and each score lands in the plot.
struct Scale {
    // The newest tick sits in the last slot however few there are, so a young history grows
    // leftwards from the right edge. With 3 points, index 2 gives slot 600 - 3 + 2 = 599 and index
    // 0 gives slot 597. The added 0.5 puts the point in the middle of its slot.
    QRectF plot;
    int count;
    double x(int index) const {
        const int slot = Capacity - count + index;
        return plot.left() + (slot + 0.5) * plot.width() / Capacity;
    }
    double halfTick() const { return 0.5 * plot.width() / Capacity; }
    // Painter coordinates grow downwards, hence the subtraction: 25 percent in a plot 200 pixels
    // high lies 50 pixels above its bottom.
    double y(int percent) const { return plot.bottom() - percent * plot.height() / 100.0; }
};

void drawAxes(QPainter& p, const Scale& s) {
    p.setPen(QColor(0xdd, 0xdd, 0xdd));
    for (int percent = 0; percent <= 100; percent += 25)
        p.drawLine(QPointF(s.plot.left(), s.y(percent)), QPointF(s.plot.right(), s.y(percent)));
    p.setPen(QColor(0x55, 0x55, 0x55));
    const QFontMetrics metrics = p.fontMetrics();
    // Labels end 6 pixels left of the plot, whatever their width. The text is placed by its
    // baseline, so about half the ascent is added to centre it on the grid line.
    for (int percent = 0; percent <= 100; percent += 25) {
        const QString text = QStringLiteral("%1%").arg(percent);
        p.drawText(QPointF(s.plot.left() - 6 - metrics.horizontalAdvance(text),
                           s.y(percent) + metrics.ascent() / 2.0 - 1),
                   text);
    }
    // The captions are fixed text and rest on the capacities: 600 slots make ten minutes when
    // ticks come a second apart, and so do 6000 bins of 100 ms. Changing either capacity or the
    // bin width means changing these words too.
    const double base = s.plot.bottom() + metrics.ascent() + 4;
    const QString left = QStringLiteral("10 min ago"), middle = QStringLiteral("5 min ago"),
                  right = QStringLiteral("now");
    p.drawText(QPointF(s.plot.left(), base), left);
    p.drawText(QPointF(s.plot.center().x() - metrics.horizontalAdvance(middle) / 2.0, base),
               middle);
    p.drawText(QPointF(s.plot.right() - metrics.horizontalAdvance(right), base), right);
    p.setPen(QColor(0xaa, 0xaa, 0xaa));
    p.drawRect(s.plot);
}

void drawLegend(QPainter& p, const QRectF& area, bool steady) {
    struct Item {
        QString text;
        QColor colour;
        Qt::PenStyle style;
    };
    // The order matters: "armed" is taken out by its index, 3, so an entry put in before it moves
    // that index.
    QList<Item> items = {{QStringLiteral("block 1"), Block1Colour, Qt::SolidLine},
                         {QStringLiteral("block 2"), Block2Colour, Qt::SolidLine},
                         {QStringLiteral("threshold"), ThresholdColour, Qt::DashLine},
                         {QStringLiteral("armed"), ArmedColour, Qt::DotLine},
                         {QStringLiteral("passage"), PassageColour, Qt::SolidLine}};
    // Steady detection arms nothing.
    if (steady)
        items.removeAt(3);
    const QFontMetrics metrics = p.fontMetrics();
    // Entries follow one another in a single row: 18 pixels of line, text from 22 on, then a gap
    // of 14. Nothing wraps.
    double x = area.left();
    const double y = area.top() + TopMargin / 2.0;
    for (const Item& item : items) {
        p.setPen(QPen(item.colour, 2, item.style));
        p.drawLine(QPointF(x, y), QPointF(x + 18, y));
        p.setPen(QColor(0x33, 0x33, 0x33));
        p.drawText(QPointF(x + 22, y + metrics.ascent() / 2.0 - 1), item.text);
        x += 22 + metrics.horizontalAdvance(item.text) + 14;
    }
}

void drawMarks(QPainter& p, const ScoreHistory& history, const Scale& s) {
    for (int i = 0; i < history.size(); ++i) {
        const Sample& point = history.at(i);
        if (point.armed) {
            p.setPen(QPen(ArmedColour, 1.5, Qt::DotLine));
            p.drawLine(QPointF(s.x(i), s.plot.top()), QPointF(s.x(i), s.plot.bottom()));
        }
        // Drawn after the armed line, so on a tick that has both marks the solid passage line
        // covers the dotted one.
        if (point.passage) {
            p.setPen(QPen(PassageColour, 2));
            p.drawLine(QPointF(s.x(i), s.plot.top()), QPointF(s.x(i), s.plot.bottom()));
        }
    }
}

// Draws a staircase. Each tick gives a flat piece one slot wide, and one slot's right edge is the
// next one's left, so a change from 30 to 40 shows as an upright step midway between the two
// ticks.
void drawThreshold(QPainter& p, const ScoreHistory& history, const Scale& s) {
    QPainterPath path;
    for (int i = 0; i < history.size(); ++i) {
        const QPointF from(s.x(i) - s.halfTick(), s.y(history.at(i).threshold));
        if (i == 0)
            path.moveTo(from);
        else
            path.lineTo(from);
        path.lineTo(s.x(i) + s.halfTick(), from.y());
    }
    p.setPen(QPen(ThresholdColour, 1.5, Qt::DashLine));
    p.drawPath(path);
}

// A line through the ticks that measured the block, broken where it was not measured. Where
// a run of measures begins or ends (arming, a passage) the line turns steeply at a tick's width,
// so those points get a dot that the marks' lines can't hide.
void drawScores(QPainter& p, const ScoreHistory& history, const Scale& s, int Sample::*block,
                const QColor& colour) {
    QPainterPath line, dots;
    // Indexes just outside the history count as not measured, so the neighbours of the first and
    // last point can be asked for without checks of their own.
    const auto measured = [&](int i) {
        return i >= 0 && i < history.size() && history.at(i).*block != NotMeasured;
    };
    for (int i = 0; i < history.size(); ++i) {
        if (!measured(i))
            continue;
        const QPointF point(s.x(i), s.y(history.at(i).*block));
        if (measured(i - 1))
            line.lineTo(point);
        else
            line.moveTo(point);
        // Measures at ticks 5, 6 and 7 alone give a line from 5 to 7 with dots at 5 and 7. A
        // single measure has no line at all, and its dot is what shows it.
        if (!measured(i - 1) || !measured(i + 1))
            dots.addEllipse(point, 2.0, 2.0);
    }
    // The line goes first, while no brush is set: drawPath also fills a path, and would fill the
    // area under the curve. The brush is cleared again at the end for the next block's line.
    p.setPen(QPen(colour, 1.5));
    p.drawPath(line);
    p.setBrush(colour);
    p.drawPath(dots);
    p.setBrush(Qt::NoBrush);
}

// Steady detection's scores, by time: the newest bin at the right edge, ten minutes before it
// at the left.
void drawSteady(QPainter& p, const ScoreHistory& history, const QRectF& plot) {
    const SteadyPoint* newest = history.steadyNewest();
    if (!newest)
        return;
    // 6000 bins of 100 ms make 600000 ms, so a bin one minute older than the newest lies a tenth
    // of the width from the right edge. After pauses the ring can reach back further than that;
    // such bins fall left of the plot and are clipped.
    const double span = double(SteadyCapacity) * SteadyBinMs;
    const auto x = [&](qint64 ms) {
        return plot.right() - double(newest->ms - ms) * plot.width() / span;
    };
    const auto y = [&](int percent) { return plot.bottom() - percent * plot.height() / 100.0; };
    for (int i = 0; i < history.steadySize(); ++i)
        if (history.steadyAt(i).passage) {
            p.setPen(QPen(PassageColour, 2));
            const double at = x(history.steadyAt(i).ms);
            p.drawLine(QPointF(at, plot.top()), QPointF(at, plot.bottom()));
        }
    QPainterPath threshold, one, two;
    // A gap of more than a second between bins (no frames) breaks the lines.
    const auto extend = [](QPainterPath& path, QPointF point, bool join) {
        if (join)
            path.lineTo(point);
        else
            path.moveTo(point);
    };
    const SteadyPoint* before = nullptr;
    for (int i = 0; i < history.steadySize(); ++i) {
        const SteadyPoint& point = history.steadyAt(i);
        // The first bin has no predecessor, so join is false and the tests of before further down
        // are cut short before they use the null pointer. Bins exactly 1000 ms apart still join.
        const bool join = before && point.ms - before->ms <= 1000;
        extend(threshold, {x(point.ms), y(point.threshold)}, join);
        if (point.block1 != NotMeasured)
            extend(one, {x(point.ms), y(point.block1)}, join && before->block1 != NotMeasured);
        if (point.block2 != NotMeasured)
            extend(two, {x(point.ms), y(point.block2)}, join && before->block2 != NotMeasured);
        before = &point;
    }
    p.setPen(QPen(ThresholdColour, 1.5, Qt::DashLine));
    p.drawPath(threshold);
    p.setPen(QPen(Block1Colour, 1.2));
    p.drawPath(one);
    p.setPen(QPen(Block2Colour, 1.2));
    p.drawPath(two);
}

} // namespace

ScoreGraph::ScoreGraph(const ScoreHistory& history, QWidget* parent)
    : QWidget(parent), history_(history) {
    // Qt no longer clears the background, so paintEvent has to fill the whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(QStringLiteral("score graph"));
}

QSize ScoreGraph::sizeHint() const {
    // One pixel for each tick slot across the plot: 40 + 600 + 10 = 650 wide, and 24 + 200 + 20 =
    // 244 high.
    return {LeftMargin + Capacity + RightMargin, TopMargin + 200 + BottomMargin};
}

QSize ScoreGraph::minimumSizeHint() const {
    return {LeftMargin + 200 + RightMargin, TopMargin + 80 + BottomMargin};
}

void ScoreGraph::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setRenderHint(QPainter::Antialiasing);
    const Scale scale{QRectF(LeftMargin, TopMargin, width() - LeftMargin - RightMargin,
                             height() - TopMargin - BottomMargin),
                      history_.size()};
    drawLegend(p, QRectF(LeftMargin, 0, width() - LeftMargin, TopMargin), history_.steady());
    drawAxes(p, scale);
    // Legend and captions lie outside the plot and must be drawn before this clip. The 2 extra
    // pixels keep dots and lines at 0 and 100 percent from being cut in half.
    p.setClipRect(scale.plot.adjusted(-2, -2, 2, 2));
    if (history_.steady()) {
        drawSteady(p, history_, scale.plot);
        return;
    }
    drawMarks(p, history_, scale);
    drawThreshold(p, history_, scale);
    drawScores(p, history_, scale, &Sample::block1, Block1Colour);
    drawScores(p, history_, scale, &Sample::block2, Block2Colour);
}

} // namespace scores
