// The once-a-second scan cycle and the passage detector's decisions.
#include "detect/ScanCycle.h"

#include "app/Observers.h"
#include "app/Unit1.h"
#include "detect/BlockMeasure.h"
#include "detect/DetectionState.h"

namespace detect {

void afterBlock1Measure(TForm1& form) {
    observers::measured(form, 1);
    // A score of exactly 0 means the picture has frozen: make the camera link anew.
    if (settings.score == 0) {
        form.disconnect();
        form.connect();
    }
    if (settings.score > settings.trainby) {
        form.blok2();
        form.CheckBox2->setChecked(true);
        observers::armed(form);
    }
}

void afterBlock2Measure(TForm1& form) {
    observers::measured(form, 2);
    if (inblok2 == False && settings.score > settings.trainby)
        inblok2 = True;
    if (inblok2 != False && settings.score < settings.trainby) {
        form.treinopspoor();
        inblok2 = False;
        form.CheckBox2->setChecked(false);
        // Block 1 as this measure painted it: no new painting first.
        copyBlockToPatch(form.canvas(), blok1x, blok1y, Patch1Left);
    }
}

} // namespace detect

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
    CheckBox2->setChecked(false);
}
