// The "geel" mode: counts the pixels of block 1 inside the colour ranges and blackens them.
#include "app/Unit1.h"
#include "detect/DetectionState.h"

void TForm1::filteren() {
    using namespace detect;
    settings.score = 0;
    paintframe();
    int32_t visited = 0;
    int32_t green = 0;
    int32_t blue = 0;
    platform::Canvas& c = canvas();
    for (int32_t y = blok1y; y <= blok1y + BlockSize - 1; ++y) {
        for (int32_t x = blok1x; x <= blok1x + BlockSize - 1; ++x) {
            const uint32_t colour = c.pixel(x, y);
            const int32_t red = redValue(colour);
            green = greenValue(colour);
            blue = blueValue(colour);
            // Copied before the test, so patch 1 gets the pixel as painted, never blackened.
            c.setPixel(Patch1Left + (x - blok1x), y - blok1y, colour);
            if (settings.redmin <= red && red <= settings.redmax && settings.greenmin <= green &&
                green <= settings.greenmax && settings.bluemin <= blue &&
                blue <= settings.bluemax) {
                ++settings.score;
                c.setPixel(x, y, 0);
            }
            ++visited;
        }
    }
    Edit1->setText(QString::number(visited));
    Edit2->setText(QString::number(green));
    Edit3->setText(QString::number(blue));
    Edit4->setText(QString::number(settings.score));
}
