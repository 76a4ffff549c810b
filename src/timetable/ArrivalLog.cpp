#include "app/Unit1.h"
#include "platform/Clock.h"
#include "platform/TimeFormat.h"
#include "timetable/Timetable.h"

void TForm1::treinopspoor(record::Sighting seen) {
    // The field may have been typed over; the log takes what it shows now.
    seen.label = Edit5->text();
    seen.at = platform::clock().now();
    Memo1->appendPlainText(seen.label + QStringLiteral(" kwam om ") +
                           platform::formatDateTime(u"hh:nn:ss", seen.at, platform::locale()));
    emit passage(seen);
    ++nexttrain;
}
