#include "passages/DaySummary.h"

#include <QStringList>
#include <cstdlib>

namespace passages {
namespace {

QString trains(int count) {
    return count == 1 ? QStringLiteral("1 train") : QStringLiteral("%1 trains").arg(count);
}

QString hhmm(const record::PassageRow& row) {
    return row.planned.isValid() ? row.planned.toString(u"HH:mm") : QString();
}

} // namespace

Tone toneOf(const record::PassageRow& row) {
    switch (row.kind) {
    case record::RowKind::NotSeen:
        return Tone::NotSeen;
    case record::RowKind::Extra:
        return Tone::Extra;
    case record::RowKind::Matched:
    case record::RowKind::Unknown:
        break;
    }
    if (!row.delayMin)
        return Tone::Unknown;
    return *row.delayMin > 0 ? Tone::Late : *row.delayMin < 0 ? Tone::Early : Tone::OnTime;
}

QString delayText(const record::PassageRow& row) {
    switch (toneOf(row)) {
    case Tone::OnTime:
        return QStringLiteral("on time");
    case Tone::Late:
        return QStringLiteral("%1 min late").arg(*row.delayMin);
    case Tone::Early:
        return QStringLiteral("%1 min early").arg(-*row.delayMin);
    case Tone::NotSeen:
        return QStringLiteral("not seen");
    case Tone::Extra:
        return QStringLiteral("extra");
    case Tone::Unknown:
        break;
    }
    return QStringLiteral("\u2013");
}

std::optional<int> plannedMinuteOfDay(const record::PassageRow& row) {
    if (!row.planned.isValid())
        return std::nullopt;
    const int planned = row.planned.hour() * 60 + row.planned.minute();
    if (!row.time.isValid() || !row.delayMin)
        return planned;
    // From the passage back by the delay: the day before when that crosses midnight.
    return row.time.hour() * 60 + row.time.minute() - *row.delayMin;
}

QString daySummary(QDate day, const std::vector<record::PassageRow>& rows) {
    int seen = 0, onTime = 0, late = 0, early = 0, extra = 0, unknown = 0;
    const record::PassageRow *latest = nullptr, *earliest = nullptr;
    QStringList notSeen;
    for (const record::PassageRow& row : rows) {
        const Tone tone = toneOf(row);
        if (tone != Tone::NotSeen)
            ++seen;
        switch (tone) {
        case Tone::OnTime:
            ++onTime;
            break;
        case Tone::Late:
            ++late;
            if (!latest || *row.delayMin > *latest->delayMin)
                latest = &row;
            break;
        case Tone::Early:
            ++early;
            if (!earliest || *row.delayMin < *earliest->delayMin)
                earliest = &row;
            break;
        case Tone::NotSeen:
            notSeen << hhmm(row);
            break;
        case Tone::Extra:
            ++extra;
            break;
        case Tone::Unknown:
            ++unknown;
            break;
        }
    }
    QString text =
        day.toString(u"yyyy-MM-dd") + QStringLiteral(": ") + trains(seen) + QStringLiteral(" seen");
    const int timetabled = onTime + late + early;
    if (timetabled > 0) {
        QStringList parts;
        if (onTime)
            parts << QStringLiteral("%1 on time").arg(onTime);
        if (late)
            parts << QStringLiteral("%1 late (at most %2 min, %3)")
                         .arg(late)
                         .arg(*latest->delayMin)
                         .arg(hhmm(*latest));
        if (early)
            parts << QStringLiteral("%1 early (at most %2 min, %3)")
                         .arg(early)
                         .arg(-*earliest->delayMin)
                         .arg(hhmm(*earliest));
        text += QStringLiteral(", %1 on the timetable: ").arg(timetabled) +
                parts.join(QStringLiteral(", "));
    }
    if (extra)
        text += QStringLiteral("; %1 extra").arg(extra);
    if (unknown)
        text += QStringLiteral("; %1 without a planned time").arg(unknown);
    if (!notSeen.isEmpty()) {
        constexpr int Named = 5;
        QString which = notSeen.mid(0, Named).join(QStringLiteral(", "));
        if (notSeen.size() > Named)
            which += QStringLiteral(", \u2026");
        text += QStringLiteral("; %1 not seen (%2)").arg(notSeen.size()).arg(which);
    }
    return text + QLatin1Char('.');
}

} // namespace passages
