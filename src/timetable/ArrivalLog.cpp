#include "app/Unit1.h"
#include "platform/Clock.h"
#include "platform/TimeFormat.h"
#include "timetable/Timetable.h"

void TForm1::treinopspoor() {
    // The field may have been typed over; the log takes what it shows now.
    const QString label = Edit5->text();
    const QDateTime now = platform::clock().now();
    Memo1->appendPlainText(label + QStringLiteral(" kwam om ") +
                           platform::formatDateTime(u"hh:nn:ss", now, platform::locale()));
    emit passage(label, now);
    ++nexttrain;
}
