#include "passages/DelayPlot.h"

#include "passages/DaySummary.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cstdlib>

namespace passages {
namespace {

constexpr int DayMinutes = 24 * 60;
constexpr int MinimumRange = 5;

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

void DelayPlot::setRows(const std::vector<record::PassageRow>* rows) {
    rows_ = rows;
    update();
}

int DelayPlot::range() const {
    int largest = MinimumRange;
    if (rows_)
        for (const record::PassageRow& row : *rows_)
            if (row.delayMin && row.kind != record::RowKind::Extra)
                largest = std::max(largest, std::abs(*row.delayMin));
    return largest;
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

    if (!rows_)
        return;
    const double radius = 3.5;
    for (const record::PassageRow& row : *rows_) {
        const Tone tone = toneOf(row);
        const std::optional<int> minute = plannedMinuteOfDay(row);
        if (!minute)
            continue;
        const double x = xOf(*minute);
        if (tone == Tone::NotSeen) {
            painter.setPen(QPen(pointColour(tone), 2));
            const double y = yOf(0);
            painter.drawLine(QPointF(x - radius, y - radius), QPointF(x + radius, y + radius));
            painter.drawLine(QPointF(x - radius, y + radius), QPointF(x + radius, y - radius));
        } else if (row.delayMin && tone != Tone::Extra) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(pointColour(tone));
            painter.drawEllipse(QPointF(x, yOf(*row.delayMin)), radius, radius);
        }
    }
}

} // namespace passages
