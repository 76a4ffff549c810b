/*
 * Encodes frames as JPEG, on a worker thread where wanted, and saves the bytes under a name made
 * from the time of the passage. The worker hands its result over through a promise and future,
 * with empty bytes standing for a failed encode, which savePicture turns into an error text.
 * Saving writes a temporary file in the day folder first and renames it once complete, trying
 * numbered names until one is free.
 */
#include "record/PassagePicture.h"

#include "record/DayFolders.h"

#include <QBuffer>
#include <QDir>
#include <QImageWriter>
#include <QTemporaryFile>
#include <filesystem>
#include <memory>
#include <system_error>

namespace record {
namespace {

constexpr int JpegQuality = 85;
constexpr int MaxSameSecond = 100;

// The number comes before the suffix: the first picture at 14:05:09 with "-train" is
// "14-05-09-train.jpg" and the second is "14-05-09-2-train.jpg".
QString pictureName(const QDateTime& at, int number, const QString& suffix) {
    const QString base = at.time().toString(u"HH-mm-ss");
    return number == 1 ? base + suffix + QStringLiteral(".jpg")
                       : QStringLiteral("%1-%2%3.jpg").arg(base).arg(number).arg(suffix);
}

} // namespace

QByteArray encodeJpeg(const QImage& frame) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(JpegQuality);
    if (frame.isNull() || !writer.write(frame))
        return {};
    return bytes;
}

PendingPicture::PendingPicture(const QImage& frame, QThreadPool& pool) {
    // A promise can't be copied, but the job handed to the pool may have to be, so it is held by a
    // shared pointer. That also lets the job finish when this object is gone before it.
    auto promise = std::make_shared<std::promise<QByteArray>>();
    jpeg_ = promise->get_future();
    // The picture is shared, not copied: a frame is never changed once grabbed.
    pool.start([promise, frame] { promise->set_value(encodeJpeg(frame)); });
}

QByteArray PendingPicture::take() {
    // Getting the result uses up the future, so a second call returns empty bytes instead of
    // raising.
    return jpeg_.valid() ? jpeg_.get() : QByteArray();
}

bool PendingPicture::ready() const {
    return jpeg_.valid() && jpeg_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

SavedPicture savePicture(const QByteArray& jpeg, const QString& root, const QDateTime& at,
                         const QString& suffix) {
    if (jpeg.isEmpty())
        return {{}, QStringLiteral("the picture could not be encoded")};
    const QString folder =
        QStringLiteral("%1/%2").arg(QLatin1String(PicturesFolder), dayFolderName(at.date()));
    const QDir day(QDir(root).filePath(folder));
    std::error_code error;
    std::filesystem::create_directories(QFile::encodeName(day.path()).toStdString(), error);
    if (error)
        return {{}, QString::fromLocal8Bit(error.message())};

    // A hidden name beside the picture's, gone again unless renamed into place.
    QTemporaryFile temp(day.filePath(QStringLiteral(".picture-XXXXXX")));
    if (!temp.open())
        return {{}, temp.errorString()};
    if (temp.write(jpeg) != jpeg.size() || !temp.flush())
        return {{}, temp.errorString()};
    // A temporary file starts out readable by its owner alone. The rights are widened before the
    // rename, so the picture has them from the moment its name appears.
    temp.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    for (int number = 1; number <= MaxSameSecond; ++number) {
        const QString name = pictureName(at, number, suffix);
        if (day.exists(name))
            continue;
        // A rename never replaces a file that is there: a picture taken meanwhile stays.
        if (temp.rename(day.filePath(name))) {
            // The object follows the file to its new name and would otherwise delete the finished
            // picture on leaving.
            temp.setAutoRemove(false);
            return {folder + QLatin1Char('/') + name, {}};
        }
        // If the name is there now, another file took it after the check and the next number is
        // tried. If it is not, the rename failed for another reason and trying on would not help.
        if (!day.exists(name))
            return {{}, temp.errorString()};
    }
    return {{}, QStringLiteral("too many pictures in one second")};
}

} // namespace record
