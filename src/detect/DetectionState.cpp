/*
 * Holds the settings, block positions and train flag that the measures share as globals, and the
 * arithmetic they use. A pixel's colour is split into three values, channelChange() turns each
 * difference into a percentage, and pixelChange() averages the three.
 */
#include "detect/DetectionState.h"

#include <cmath>
#include <cstdlib>

Tsettings settings{};
int32_t blok1x = 0, blok1y = 0, blok2x = 0, blok2y = 0;
int32_t inblok2 = 0;

namespace detect {

void assignDefaults() {
    blok1x = 100;
    blok1y = 125;
    blok2x = 140;
    blok2y = 110;
    inblok2 = False;
    settings.redmin = 220;
    settings.redmax = 256;
    settings.greenmin = 180;
    settings.greenmax = 250;
    settings.bluemin = 0;
    settings.bluemax = 120;
    settings.trainby = 12;
}

void resetState() {
    settings = Tsettings{};
    blok1x = blok1y = blok2x = blok2y = 0;
    inblok2 = False;
}

int32_t roundHalfEven(double value) {
    // nearbyint() follows the rounding mode in force, by default to nearest with ties to even: 2.5
    // gives 2 and 3.5 gives 4.
    return int32_t(std::nearbyint(value));
}

int32_t redValue(uint32_t colour) {
    return int32_t(colour & 0xFFu);
}

int32_t greenValue(uint32_t colour) {
    // Full green is 0xFF00, or 65280, and gives 65280 / 255 = 256, one more than full red.
    return roundHalfEven(double(colour & 0xFF00u) * (1.0 / 255.0));
}

int32_t blueValue(uint32_t colour) {
    return roundHalfEven(double(colour & 0xFF0000u) * (1.0 / 65280.0));
}

int32_t channelChange(int32_t a, int32_t b) {
    return roundHalfEven(double(std::abs(a - b)) * (1.0 / 255.0) * 100.0);
}

int32_t pixelChange(int32_t redChange, int32_t greenChange, int32_t blueChange) {
    return roundHalfEven(double(redChange + greenChange + blueChange) * (1.0 / 3.0));
}

} // namespace detect
