// The block change measures: how far a block of the painted frame is from its reference patch,
// and the passage detector's decisions that follow each measure, whoever ran it.
#include "app/Unit1.h"
#include "detect/DetectionState.h"

namespace {

using namespace detect;

// Copies a block into a reference patch, one pixel at a time in block order.
void copyBlockToPatch(platform::Canvas& canvas, int32_t x0, int32_t y0, int32_t patchLeft) {
    for (int32_t y = y0; y <= y0 + BlockSize - 1; ++y)
        for (int32_t x = x0; x <= x0 + BlockSize - 1; ++x)
            canvas.setPixel(patchLeft - x0 + x, y - y0, canvas.pixel(x, y));
}

// The channel changes of the pixel measured last, and how many pixels were measured.
struct Pass {
    int32_t red = 0;
    int32_t green = 0;
    int32_t blue = 0;
    int32_t visited = 0;
};

// Sums the pixel changes of a block against its patch into settings.score. Every value is read
// from the canvas when it is needed and nothing is buffered: a block that overlaps its own patch
// reads what earlier pixels of the same pass wrote there.
Pass measureBlock(platform::Canvas& canvas, int32_t x0, int32_t y0, int32_t patchLeft,
                  bool followBlock) {
    Pass last;
    for (int32_t y = y0; y <= y0 + BlockSize - 1; ++y) {
        for (int32_t x = x0; x <= x0 + BlockSize - 1; ++x) {
            const int32_t px = patchLeft - x0 + x;
            const int32_t py = y - y0;
            last.red = channelChange(redValue(canvas.pixel(x, y)), redValue(canvas.pixel(px, py)));
            last.green =
                channelChange(greenValue(canvas.pixel(x, y)), greenValue(canvas.pixel(px, py)));
            last.blue =
                channelChange(blueValue(canvas.pixel(x, y)), blueValue(canvas.pixel(px, py)));
            settings.score += pixelChange(last.red, last.green, last.blue);
            if (followBlock)
                canvas.setPixel(px, py, canvas.pixel(x, y));
            ++last.visited;
        }
    }
    return last;
}

void showMeasure(TForm1& form, const Pass& last) {
    form.Edit1->setText(QString::number(last.red));
    form.Edit2->setText(QString::number(last.green));
    form.Edit3->setText(QString::number(last.blue));
    settings.score = roundHalfEven(double(settings.score) / double(last.visited));
    form.Edit4->setText(QString::number(settings.score) + QLatin1Char('%'));
}

// After block 1: a frozen picture makes the camera link anew; a change arms block 2.
void afterBlock1Measure(TForm1& form) {
    emit form.measured(1, settings.score, settings.trainby);
    // A score of exactly 0 means the picture has frozen.
    if (settings.score == 0) {
        form.disconnect();
        form.connect();
    }
    if (settings.score > settings.trainby) {
        form.blok2();
        form.CheckBox2->setChecked(true);
        emit form.armed();
    }
}

// After block 2: a train enters above the threshold and has passed once below it.
void afterBlock2Measure(TForm1& form) {
    emit form.measured(2, settings.score, settings.trainby);
    if (inblok2 == False && settings.score > settings.trainby) {
        inblok2 = True;
        emit form.trainInBlock2();
    }
    if (inblok2 != False && settings.score < settings.trainby) {
        form.treinopspoor();
        inblok2 = False;
        form.CheckBox2->setChecked(false);
        // Block 1 as this measure painted it: no new painting first.
        copyBlockToPatch(form.canvas(), blok1x, blok1y, Patch1Left);
    }
}

} // namespace

void TForm1::changing() {
    settings.score = 0;
    paintframe();
    showMeasure(*this, measureBlock(canvas(), blok1x, blok1y, detect::Patch1Left, true));
    afterBlock1Measure(*this);
}

void TForm1::blok2() {
    paintframe();
    copyBlockToPatch(canvas(), blok2x, blok2y, detect::Patch2Left);
}

void TForm1::blok2check() {
    settings.score = 0;
    paintframe();
    // Patch 2 is only read: it keeps the snapshot taken when block 2 was armed.
    showMeasure(*this, measureBlock(canvas(), blok2x, blok2y, detect::Patch2Left, false));
    afterBlock2Measure(*this);
}
