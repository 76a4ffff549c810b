#include "app/Unit1.h"
#include "detect/DetectionState.h"

void TForm1::FormCreate(QObject*) {
    // A timetable that can't be read is reported, and start-up goes on without it: skipping the
    // rest would leave no camera and a threshold of 0, with which no train is ever logged.
    const auto timetable = [this] {
        loadTimetable();
        chooseExpectedTrain();
    };
    // An unattended start keeps the box for when the window is up and watching.
    if (startupBox_)
        *startupBox_ = platform::caught(timetable);
    else
        platform::guarded(timetable);
    connect();
    detect::assignDefaults();
}
