// The once-a-second scan cycle: grab, then the measures of the mode in force. Each measure takes
// its own decisions (BlockMeasure.cpp).
#include "app/Unit1.h"
#include "detect/DetectionState.h"
#include "platform/Paths.h"

void TForm1::Timer2Timer(QObject*) {
    if (!CheckBox3->isChecked())
        return;
    grabframe();
    // At an unattended start, before the run's first frame, a missing frame file is no fault:
    // nothing is measured, and the camera is linked anew as for a frozen picture, so one still
    // waking up is taken.
    if (unattendedStart_.nothingToWatchYet(platform::realPath(QString::fromLatin1(FrameFile)))) {
        if (captureWindow()) {
            disconnect();
            connect();
        }
        return;
    }
    if (steadyDetection_) {
        // The picture goes on once a second; passages are the steady detector's. A camera that
        // gave no frame for a few ticks running is linked anew (the capture library paces the
        // attempts); one frame it could not use, among good ones, is only skipped.
        failedGrabs_ = lastGrab_ ? 0 : failedGrabs_ + 1;
        if (failedGrabs_ >= RelinkAfterFailedGrabs) {
            failedGrabs_ = 0;
            disconnect();
            connect();
        }
        paintframe();
        emit steadyScanned(lastGrab_);
        return;
    }
    if (RadioButton1->isChecked())
        filteren();
    if (!(RadioButton2->isChecked() && CheckBox2->isChecked()))
        changing();
    // Asked again: the block-1 measure above may just have armed block 2.
    if (RadioButton2->isChecked() && CheckBox2->isChecked())
        blok2check();
}

void TForm1::CheckBox3Click(QObject*) {
    if (!CheckBox3->isChecked())
        return;
    // Someone at the screen: a missing frame file is told by its box.
    unattendedStart_.end();
    inblok2 = detect::False;
    const bool wasArmed = CheckBox2->isChecked();
    CheckBox2->setChecked(false);
    if (wasArmed)
        emit disarmed();
}

void TForm1::setSteadyDetection(bool on) {
    if (on == steadyDetection_)
        return;
    steadyDetection_ = on;
    // Either detector starts from its beginning: block 2 not armed, no train inside it.
    inblok2 = detect::False;
    const bool wasArmed = CheckBox2->isChecked();
    CheckBox2->setChecked(false);
    if (wasArmed)
        emit disarmed();
    emit steadyDetectionChanged(on);
}
