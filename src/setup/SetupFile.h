#pragma once
// setup.ini: the detector's settings, the block places and the camera that the user chose to
// remember, read back with every value checked.
#include "record/RecordOptions.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

namespace setup {

enum class Mode { Change, Geel };

// What a setup holds.
struct Values {
    int32_t blok1x = 0, blok1y = 0, blok2x = 0, blok2y = 0;
    int32_t trainby = 0;
    int32_t redmin = 0, redmax = 0, greenmin = 0, greenmax = 0, bluemin = 0, bluemax = 0;
    Mode mode = Mode::Change;
    bool scan = false;
    QString source;                                     // empty: the first capture device
    bool steady = false;                                // steady detection
    int32_t matchminutes = record::DefaultMatchMinutes; // a passage's distance from its line
    int32_t blockdistance = 0;                          // metres between the blocks; 0: none given
    bool notify = false;                                // a desktop notification for each passage
    QString onpassage; // the program run after each row; empty: none
    // The stitching band placed in the picture; a width or height of 0: from the blocks.
    int32_t bandleft = 0, bandtop = 0, bandwidth = 0, bandheight = 0;
    bool operator==(const Values&) const = default;
};

// Block origins are taken where a press on the window as it opens can put them: anywhere in
// its client area.
constexpr int AreaWidth = 536;
constexpr int AreaHeight = 410;

// The numbers a setup holds, one row each: the key in setup.ini, the place in Values, the
// variable the program uses, the values a start takes, and whether it is a block's origin (its
// range then named as the picture's).
struct NumberKey {
    const char* name;
    int32_t Values::*field;
    int32_t* inUse;
    int lowest, highest;
    bool blockOrigin;
};
extern const std::array<NumberKey, 17> numberKeys;

// Larger than any setup; a bigger file is not read at all.
constexpr qint64 MaxFileBytes = 64 * 1024;

struct ReadResult {
    bool found = false;    // something stands under the name setup.ini
    bool readable = false; // it was read; when false, nothing of it was used
    Values values;         // what was read, over the values given for what wasn't
    QStringList ignored;   // one line for each value left out, or why the file wasn't read
};

// <data directory>/setup.ini
QString setupPath();

// Takes every good value from the file at path over base. A value that is not a number where a
// number belongs, lies outside its range, or a minimum above its maximum (both of the pair),
// keeps its value in base; so does a camera that is a GStreamer pipeline ("gst:..."), which only
// the command line starts, a program to run after each row that this user account did not
// remember (notify/ProgramSeal.h), and a key the file doesn't hold, without a word. Never blocks on
// something that is not a file and never raises.
ReadResult readSetup(const QString& path, const Values& base);

// Replaces the file at path in one step, so that a crash or a full disk leaves the earlier file
// whole; the file can be read and written by its owner only. A GStreamer pipeline as the camera
// is left out; the program to run after each row is sealed as this account's. Returns an empty
// string on success, else why it failed, in a sentence.
QString writeSetup(const QString& path, const Values& setup);
// What writeSetup leaves out of setup, one line each, as readSetup names what it doesn't take.
QStringList notRemembered(const Values& setup);

// Removes the file at path; nothing to remove is no failure. Returns why it failed, else empty.
QString removeSetup(const QString& path);

} // namespace setup
