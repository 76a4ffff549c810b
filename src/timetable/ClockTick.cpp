/*
 * Each timer tick redraws date and time in the status bar and writes the label of the entry
 * numbered nexttrain into Edit5, over anything typed there.
 */
#include "app/Unit1.h"
#include "platform/Clock.h"
#include "platform/TimeFormat.h"
#include "timetable/Timetable.h"

#include <algorithm>

void TForm1::Timer1Timer(QObject*) {
    // One reading of the clock, so date and time belong to the same moment.
    const QDateTime now = platform::clock().now();
    const QLocale locale = platform::locale();
    StatusBar1->setPanelText(0, platform::formatDateTime(u"dd-mm-yyyy", now, locale) +
                                    QStringLiteral("  ") +
                                    platform::longTimeText(now.time(), locale));

    // The table and the list can differ in length, so the shorter one bounds the loop.
    const size_t n = std::min(size_t(std::max(ListBox1->count(), 0)), tijden.size());
    for (size_t i = 0; i < n; ++i)
        if (tijden[i].nr == nexttrain)
            Edit5->setText(timetable::trainLabel(tijden[i].tijd));
}
