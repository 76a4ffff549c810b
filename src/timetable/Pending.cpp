// Placeholder until the timetable lands.
#include "app/Unit1.h"

void TForm1::loadTimetable() {}
void TForm1::chooseExpectedTrain() {}
void TForm1::Timer1Timer(QObject*) {}
void TForm1::treinopspoor() {}
#include "timetable/Timetable.h"
std::vector<Ttime> tijden(timetable::TableSize);
int32_t nexttrain = 0;
void timetable::resetState() {
    // assign replaces every entry and also brings a table that had grown back to TableSize
    // entries.
    tijden.assign(TableSize, Ttime{});
    nexttrain = 0;
}
