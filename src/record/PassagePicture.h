#pragma once
// The picture of a passage: the frame that armed block 2, as a JPEG in the passage's day folder.
#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QString>
#include <QThreadPool>
#include <future>

namespace record {

inline constexpr const char* PicturesFolder = "passages";

// A frame being encoded as JPEG on a worker thread, so the tick that logs the passage only
// writes the finished bytes.
class PendingPicture {
public:
    PendingPicture(const QImage& frame, QThreadPool& pool);
    // The JPEG, waiting for the encoder if it is not done yet; empty when encoding failed.
    QByteArray take();
    bool ready() const;

private:
    std::future<QByteArray> jpeg_;
};

// Encodes a frame as JPEG in memory.
QByteArray encodeJpeg(const QImage& frame);

struct SavedPicture {
    QString path;  // relative to the root, with "/" between names; empty when not saved
    QString error; // why not
};

// Saves a JPEG as passages/<yyyy-mm-dd>/<hh-mm-ss>.jpg under root, or with "-2", "-3" ...
// before ".jpg" when a picture of the same second is there already; suffix goes before ".jpg"
// ("-train": the whole train). Written beside and renamed, so the name never stands for half a
// picture. Never raises.
SavedPicture savePicture(const QByteArray& jpeg, const QString& root, const QDateTime& at,
                         const QString& suffix = {});

} // namespace record
