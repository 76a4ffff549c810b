/*
 * Fixture for timetable tests that sets the clock within one fixed day and starts the form on a
 * given file.
 */
#pragma once
#include "support/AppTest.h"
#include "timetable/Timetable.h"

#include <QStringList>

namespace timetabletest {

class TimetableTest : public testsupport::AppTest {
protected:
    void at(int hour, int minute, int second = 0) {
        clock_.set(QDateTime(QDate(2026, 6, 15), QTime(hour, minute, second)));
    }
    // A fresh start with this timetable file.
    std::unique_ptr<TForm1> startWith(const QByteArray& file) {
        // State is reset and the file written before the form is created, so it starts from both.
        timetable::resetState();
        writeTimetable(file);
        return createForm();
    }
    static QStringList memoLines(const TForm1& form) {
        return form.Memo1->toPlainText().split(QLatin1Char('\n'));
    }
};

} // namespace timetabletest
