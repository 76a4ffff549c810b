/*
 * Draws a day's delays as points over the planned time of day. DelayPoints turns rows into
 * distinct points and a delay range, leaving out rows with nothing to place; the widget holds the
 * result and asks for a repaint when it changes. Painting reads only those points and scales them
 * to the widget's present size, so no row is looked at again.
 */
#include "passages/DelayPlot.h"

#include "passages/DaySummary.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cstdlib>
#include <unordered_set>

namespace passages {
namespace {

constexpr int DayMinutes = 24 * 60;

// Of the points that are drawn, only a train not seen gets the default grey: DelayPoints::add lets
// no extra or unknown row through.
QColor pointColour(Tone tone) {
    switch (tone) {
    case Tone::Late:
        return QColor(0xe6, 0x51, 0x00);
    case Tone::Early:
        return QColor(0x15, 0x65, 0xc0);
    case Tone::OnTime:
        return QColor(0x2e, 0x7d, 0x32);
    default:
        return QColor(0x75, 0x75, 0x75);
    }
}

} // namespace

DelayPlot::DelayPlot(QWidget* parent) : QWidget(parent) {
    setAccessibleName(QStringLiteral("delays of the day"));
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
}

bool DelayPoints::add(const record::PassageRow& row) {
    const Tone tone = toneOf(row);
    const std::optional<int> minute = plannedMinuteOfDay(row);
    // This comes before the checks below, so a row with a delay but no planned time still widens
    // the range. The absolute value is taken in 64 bits, as the smallest int has no positive
    // counterpart, and is capped so that it fits an int again.
    if (row.delayMin && row.kind != record::RowKind::Extra)
        range_ = std::max(
            range_, int(std::min<std::int64_t>(std::abs(std::int64_t(*row.delayMin)), 1 << 30)));
    if (!minute)
        return false;
    // The day before and the day after land on the plot's edges: minute -5 becomes 0, and 1445
    // becomes 1440.
    Point point{std::clamp(*minute, 0, DayMinutes), 0, tone == Tone::NotSeen, int(tone)};
    if (!point.notSeen) {
        if (!row.delayMin || tone == Tone::Extra)
            return false;
        point.delay = *row.delayMin;
    }
    // Three fields that do not overlap: the tone in the lowest 4 bits, the delay in the 32 above
    // them, the minute from bit 40. Without the unsigned cast a negative delay would spread its
    // sign bits over the minute. A train 3 minutes late adds 3 * 16 + 1 = 49 to its minute's part.
    const std::int64_t key = (std::int64_t(point.minute) << 40) ^
                             (std::int64_t(std::uint32_t(point.delay)) << 4) ^ point.tone;
    if (!drawn_.insert(key).second)
        return false;
    points_.push_back(point);
    return true;
}

void DelayPlot::setRows(const std::vector<record::PassageRow>* rows) {
    DelayPoints points;
    if (rows)
        for (const record::PassageRow& row : *rows)
            points.add(row);
    setPoints(std::move(points));
}

void DelayPlot::setPoints(DelayPoints points) {
    points_ = std::move(points);
    update();
}

void DelayPlot::addRow(const record::PassageRow& row) {
    const int range = points_.range();
    // The range is compared too, because add() can widen it and still return false, and a new
    // range moves the points already drawn.
    if (points_.add(row) || points_.range() != range)
        update();
}

QSize DelayPlot::sizeHint() const {
    return {560, 170};
}

QSize DelayPlot::minimumSizeHint() const {
    return {240, 100};
}

void DelayPlot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics metrics = fontMetrics();
    const int labelWidth = metrics.horizontalAdvance(QStringLiteral("-000 min "));
    // Room for the hour labels, centred on their lines, at both ends.
    const int halfHour = metrics.horizontalAdvance(QStringLiteral("24:00")) / 2 + 4;
    const QRect plot = rect().adjusted(std::max(labelWidth, halfHour), metrics.height() / 2 + 4,
                                       -halfHour, -(metrics.height() + 8));
    if (plot.width() <= 0 || plot.height() <= 0)
        return;
    const int span = range();
    const auto xOf = [&](int minute) {
        return plot.left() + double(std::clamp(minute, 0, DayMinutes)) * plot.width() / DayMinutes;
    };
    // With a height of 100 and a span of 10, a delay of 5 lies 25 pixels above the centre. The
    // span starts at 5 and only grows, so the division is never by zero.
    const auto yOf = [&](int delay) {
        return plot.center().y() -
               double(std::clamp(delay, -span, span)) * plot.height() / 2 / span;
    };

    const QColor text = palette().color(QPalette::Text);
    QColor grid = text;
    grid.setAlpha(50);
    painter.setPen(grid);
    for (int hour = 0; hour <= 24; hour += 3) {
        const double x = xOf(hour * 60);
        painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
    }
    painter.setPen(text);
    for (int hour = 0; hour <= 24; hour += 3) {
        const QString label = QStringLiteral("%1:00").arg(hour, 2, 10, QLatin1Char('0'));
        const double x = xOf(hour * 60) - metrics.horizontalAdvance(label) / 2.0;
        painter.drawText(QPointF(x, plot.bottom() + metrics.ascent() + 4), label);
    }
    for (int delay : {span, 0, -span}) {
        const QString label =
            delay == 0 ? QStringLiteral("0") : QStringLiteral("%1 min").arg(delay);
        painter.drawText(
            QRectF(0, yOf(delay) - metrics.height() / 2.0, labelWidth - 6, metrics.height()),
            Qt::AlignRight | Qt::AlignVCenter, label);
    }
    painter.drawLine(QPointF(plot.left(), yOf(0)), QPointF(plot.right(), yOf(0)));
    painter.drawLine(plot.topLeft(), plot.bottomLeft());

    const double radius = 3.5;
    for (const DelayPoints::Point& point : points_.points()) {
        const double x = xOf(point.minute);
        const QColor colour = pointColour(Tone(point.tone));
        // Both branches set their own pen, since the one left by the point before may be the other
        // kind's.
        if (point.notSeen) {
            painter.setPen(QPen(colour, 2));
            const double y = yOf(0);
            painter.drawLine(QPointF(x - radius, y - radius), QPointF(x + radius, y + radius));
            painter.drawLine(QPointF(x - radius, y + radius), QPointF(x + radius, y - radius));
        } else {
            painter.setPen(Qt::NoPen);
            painter.setBrush(colour);
            painter.drawEllipse(QPointF(x, yOf(point.delay)), radius, radius);
        }
    }
}

} // namespace passages
