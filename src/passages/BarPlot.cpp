/*
 * Draws one or more series as bars side by side in the slots the labels define, with a value axis,
 * grid lines and a legend. setBars keeps the data and works out top_, the upper end of the axis;
 * paintEvent lays everything out again from the widget's current size and font and scales by top_.
 * Value i of each series belongs to label i.
 */
#include "passages/BarPlot.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace passages {
namespace {

// 1, 2 or 5 times a power of ten, at least `value`.
double roundUp(double value) {
    // Keeps zero away from log10, and gives a plot without bars a top that paintEvent can divide
    // by.
    if (value <= 1)
        return 1;
    // For 37 the power is 10 and the steps 10 and 20 are too small, so the result is 50; 60 goes
    // on to 100. The small tolerance keeps a value that rounding has put just above a step on that
    // step.
    const double power = std::pow(10.0, std::floor(std::log10(value)));
    for (double step : {1.0, 2.0, 5.0, 10.0})
        if (step * power >= value - 1e-9)
            return step * power;
    return 10 * power;
}

QString axisText(double value) {
    // Half of a top of 5 is shown as "2.5", half of 10 as "5".
    return std::abs(value - std::round(value)) < 1e-9 ? QString::number(qint64(value))
                                                      : QString::number(value, 'f', 1);
}

} // namespace

BarPlot::BarPlot(const QString& name, QWidget* parent) : QWidget(parent) {
    setAccessibleName(name);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
}

void BarPlot::setBars(std::vector<QString> labels, std::vector<Series> series, int labelEvery) {
    labels_ = std::move(labels);
    series_ = std::move(series);
    // The label loop in paintEvent steps by this; a step of 0 would never end.
    labelEvery_ = std::max(1, labelEvery);
    double largest = 0;
    for (const Series& s : series_)
        for (double v : s.values)
            largest = std::max(largest, v);
    top_ = roundUp(largest);
    update();
}

QSize BarPlot::sizeHint() const {
    return {560, 150};
}

QSize BarPlot::minimumSizeHint() const {
    return {240, 90};
}

void BarPlot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QFontMetrics metrics = fontMetrics();
    // Both texts are measured because the half can be the wider one: "2.5" against "5".
    const int axisWidth = std::max(metrics.horizontalAdvance(axisText(top_)),
                                   metrics.horizontalAdvance(axisText(top_ / 2))) +
                          10;
    const int legendHeight = series_.size() > 1 ? metrics.height() + 4 : 0;
    // The space above the plot includes half a line, since the topmost axis text is centred on its
    // grid line.
    const QRect plot = rect().adjusted(axisWidth, metrics.height() / 2 + 4 + legendHeight,
                                       -metrics.horizontalAdvance(QStringLiteral("00:00")) / 2 - 4,
                                       -(metrics.height() + 8));
    if (plot.width() <= 0 || plot.height() <= 0)
        return;
    const QColor text = palette().color(QPalette::Text);
    QColor grid = text;
    grid.setAlpha(50);
    // Zero lies on the bottom line. With a top of 50 and a plot 100 pixels high, 25 lies 50 pixels
    // above it.
    const auto yOf = [&](double value) { return plot.bottom() - value * plot.height() / top_; };

    painter.setPen(grid);
    painter.drawLine(QPointF(plot.left(), yOf(top_)), QPointF(plot.right(), yOf(top_)));
    painter.drawLine(QPointF(plot.left(), yOf(top_ / 2)), QPointF(plot.right(), yOf(top_ / 2)));
    painter.setPen(text);
    for (double value : {top_, top_ / 2, 0.0})
        painter.drawText(
            QRectF(0, yOf(value) - metrics.height() / 2.0, axisWidth - 6, metrics.height()),
            Qt::AlignRight | Qt::AlignVCenter, axisText(value));

    const size_t count = labels_.size();
    if (count > 0 && !series_.empty()) {
        // For a plot 240 pixels wide with 24 labels and two series, a slot is 10 wide, the gap 2
        // and each bar 4; the bars begin 1 and 5 pixels into the slot.
        const double slotWidth = double(plot.width()) / double(count);
        // Bars a little apart while there is room for it.
        const double gap = slotWidth >= 6 ? slotWidth * 0.2 : 0;
        const double barWidth = (slotWidth - gap) / double(series_.size());
        painter.setPen(Qt::NoPen);
        for (size_t s = 0; s < series_.size(); ++s) {
            painter.setBrush(series_[s].colour);
            // Stops at the shorter of the two: values beyond the last label are not drawn, and
            // missing ones leave their place empty.
            for (size_t slot = 0; slot < count && slot < series_[s].values.size(); ++slot) {
                const double value = series_[s].values[slot];
                if (value <= 0)
                    continue;
                const double x = plot.left() + slot * slotWidth + gap / 2 + s * barWidth;
                // At least a pixel wide, so a bar in a very narrow slot may reach into the next.
                painter.drawRect(
                    QRectF(x, yOf(value), std::max(barWidth, 1.0), plot.bottom() - yOf(value)));
            }
        }
        painter.setPen(text);
        // Labels start at their slot's left edge; with 24 slots and a step of 3 they stand at 0, 3
        // and so on up to 21.
        for (size_t slot = 0; slot < count; slot += size_t(labelEvery_)) {
            const double x = plot.left() + slot * slotWidth;
            painter.drawLine(QPointF(x, plot.bottom()), QPointF(x, plot.bottom() + 3));
            painter.drawText(QPointF(x + 1, plot.bottom() + metrics.ascent() + 4), labels_[slot]);
        }
        // The legend, when there is more than one series.
        if (series_.size() > 1) {
            // Laid out from the right edge leftwards, last series first, so that it reads in the
            // order of the series. x is the left end of what has been placed so far.
            double x = plot.right();
            for (auto s = series_.rbegin(); s != series_.rend(); ++s) {
                x -= metrics.horizontalAdvance(s->name) + 8;
                painter.setPen(text);
                painter.drawText(QPointF(x + 4, metrics.ascent() + 2), s->name);
                x -= metrics.height();
                painter.fillRect(QRectF(x + 4, 3, metrics.height() - 6, metrics.height() - 6),
                                 s->colour);
                x -= 8;
            }
        }
    }
    // Drawn after the bars, so that they do not cover the axis lines.
    painter.setPen(text);
    painter.drawLine(plot.bottomLeft(), plot.bottomRight());
    painter.drawLine(plot.bottomLeft(), plot.topLeft());
}

} // namespace passages
