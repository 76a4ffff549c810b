#pragma once
#include "blocks/BlockSize.h"

#include <cstdint>

// Detection settings: the colour ranges of the "geel" filter, the last measure's score and the
// change threshold in percent.
struct Tsettings {
    int32_t redmin;
    int32_t redmax;
    int32_t greenmin;
    int32_t greenmax;
    int32_t bluemin;
    int32_t bluemax;
    int32_t score;
    int32_t trainby;
};

extern Tsettings settings;
// Top-left client pixel of each 11 x 11 block.
extern int32_t blok1x, blok1y, blok2x, blok2y;
// A train is inside block 2: 0 for false, all bits set for true.
extern int32_t inblok2;

namespace detect {

using blocks::BlockSize;
constexpr int32_t True = -1;
constexpr int32_t False = 0;
// Left columns of the two reference patches; both start at row 0.
constexpr int Patch1Left = 325;
constexpr int Patch2Left = 340;

// The start values, in the order start-up assigns them. score is left alone.
void assignDefaults();
// Everything back to 0, as at program start (for tests).
void resetState();

// Round to nearest, ties to even.
int32_t roundHalfEven(double value);

// Colour values of a 0x00BBGGRR pixel colour. Green and blue are the masked bits scaled by a
// real constant without shifting down: they run 0 to 256 and never take the value 128.
int32_t redValue(uint32_t colour);
int32_t greenValue(uint32_t colour);
int32_t blueValue(uint32_t colour);

// round(|a - b| * (1/255) * 100), 0 to 100.
int32_t channelChange(int32_t a, int32_t b);
// round((red + green + blue change) * (1/3)), 0 to 100.
int32_t pixelChange(int32_t redChange, int32_t greenChange, int32_t blueChange);

} // namespace detect
