#include "app/Unit1.h"
#include "platform/TimeFormat.h"
#include "timetable/Timetable.h"

void TForm1::treinopspoor() {
    // The field may have been typed over; the log takes what it shows now.
    Memo1->appendPlainText(Edit5->text() + QStringLiteral(" kwam om ") +
                           platform::formatDateTime(u"hh:nn:ss"));
    ++nexttrain;
}
