// The once-a-second scan cycle: grab, then the measures of the mode in force. Each measure takes
// its own decisions (BlockMeasure.cpp).
#include "app/Unit1.h"
#include "detect/DetectionState.h"

void TForm1::Timer2Timer(QObject*) {
    if (!CheckBox3->isChecked())
        return;
    grabframe();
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
    inblok2 = detect::False;
    const bool wasArmed = CheckBox2->isChecked();
    CheckBox2->setChecked(false);
    if (wasArmed)
        emit disarmed();
}
