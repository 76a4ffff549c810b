#pragma once
// A passage's picture read back for looking at: only a picture of the record's own folder, and
// never more of it than a bound.
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringView>

namespace record {

// A picture file is read up to this size; a larger one is refused.
inline constexpr qint64 PictureBytesRead = qint64(32) << 20;
// Its pixels as stored: no side beyond this is decoded.
inline constexpr int PictureSideRead = 16384;

// Whether a row's picture names one as the record does: passages/<yyyy-mm-dd>/<name>.jpg,
// the name of letters, digits, '-' and '_'. Looks at no file.
bool pictureNamedAsInRecord(QStringView picture);

struct PictureRead {
    QImage image;    // null when not read
    QString refusal; // why not, in words for the window ("it is outside passages/", ...)
};

// Reads the picture a row names, relative to the data directory `root`: only one named as in
// the record whose file, once every link is resolved, is a regular file inside root's
// passages folder; decoded as JPEG and scaled while decoding to fit `bounds` when it is larger.
// May wait on a slow disk: for a worker thread.
PictureRead readPassagePicture(const QString& root, const QString& picture, QSize bounds);

} // namespace record
