// Presses on the picture: placing a block, then showing the pressed pixel's colour values.
#include "app/Unit1.h"
#include "detect/DetectionState.h"
#include "platform/ScreenCursor.h"

void TForm1::FormMouseDown(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int X, int Y) {
    using platform::ScreenCursor;
    if (CheckBox1->isChecked()) {
        blok1x = X;
        blok1y = Y;
        platform::setScreenCursor(ScreenCursor::Default);
        CheckBox1->setChecked(false);
        changing();
    }
    if (CheckBox4->isChecked()) {
        blok2x = X;
        blok2y = Y;
        platform::setScreenCursor(ScreenCursor::Default);
        CheckBox4->setChecked(false);
        blok2();
    }
    if (!CheckBox1->isChecked() && !CheckBox4->isChecked()) {
        // Read after the placements, which may have painted the frame anew.
        const uint32_t colour = canvas().pixel(X, Y);
        Edit1->setText(QString::number(detect::redValue(colour)));
        Edit2->setText(QString::number(detect::greenValue(colour)));
        Edit3->setText(QString::number(detect::blueValue(colour)));
    }
}

// Unticking leaves the cursor alone: only a placement press brings the default back.
void TForm1::CheckBox1Click(QObject*) {
    if (CheckBox1->isChecked())
        platform::setScreenCursor(platform::ScreenCursor::PointingHand);
}

void TForm1::CheckBox4Click(QObject*) {
    if (CheckBox4->isChecked())
        platform::setScreenCursor(platform::ScreenCursor::PointingHand);
}
