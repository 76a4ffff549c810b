/*
 * Checks the picture name a row gives, finds the file and decodes it no larger than needed.
 * readPassagePicture() goes from the cheapest test to the dearest: the name alone, then the
 * resolved path, the file's size, the size in the JPEG header, and last the pixels. The first test
 * that fails sets refusal and ends the reading with a null image.
 */
#include "record/PictureFile.h"

#include "platform/RegularFile.h"
#include "record/PassagePicture.h"

#include <QBuffer>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>

namespace record {
namespace {

// Neither a dot nor a slash is among these, so a name can't be ".." or lead into another folder.
bool nameCharacter(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
           c == u'-' || c == u'_';
}

} // namespace

bool pictureNamedAsInRecord(QStringView picture) {
    const QString folder = QLatin1String(PicturesFolder) + QLatin1Char('/');
    if (!picture.startsWith(folder) || !picture.endsWith(u".jpg"))
        return false;
    const QStringView rest = picture.sliced(folder.size());
    // With '/' at index 10 and ".jpg" at the end, rest has at least 15 characters, so the four
    // chopped below are there. The date must exist: 2024-02-30 is refused.
    if (rest.size() < 12 || rest[10] != u'/' ||
        !QDate::fromString(rest.first(10).toString(), u"yyyy-MM-dd").isValid())
        return false;
    const QStringView name = rest.sliced(11).chopped(4);
    return !name.isEmpty() && std::all_of(name.begin(), name.end(), nameCharacter);
}

PictureRead readPassagePicture(const QString& root, const QString& picture, QSize bounds) {
    PictureRead result;
    if (!pictureNamedAsInRecord(picture)) {
        result.refusal = QStringLiteral("it is not named as a picture of passages/");
        return result;
    }
    // Links are resolved: the picture must stay inside the passages folder (itself wherever
    // it is).
    const QString folder =
        QFileInfo(QDir(root).filePath(QLatin1String(PicturesFolder))).canonicalFilePath();
    // canonicalFilePath() is empty for a file that does not exist.
    const QString file = QFileInfo(QDir(root).filePath(picture)).canonicalFilePath();
    if (file.isEmpty() || folder.isEmpty()) {
        result.refusal = QStringLiteral("it is not there");
        return result;
    }
    // The slash matters: without it a sibling folder whose name merely begins like this one would
    // match.
    if (!file.startsWith(folder + QLatin1Char('/'))) {
        result.refusal = QStringLiteral("it leads outside passages/");
        return result;
    }
    // A limit of 0 bytes asks only for the size, so a file over the bound is refused without
    // loading it.
    platform::FileBytes bytes = platform::readRegularFile(file, 0, 0, platform::Links::Refuse);
    if (bytes.error.isEmpty() && bytes.size > PictureBytesRead) {
        result.refusal = QStringLiteral("it is larger than %1 MB").arg(PictureBytesRead >> 20);
        return result;
    }
    if (bytes.error.isEmpty())
        bytes = platform::readRegularFile(file, PictureBytesRead, 0, platform::Links::Refuse);
    if (!bytes.error.isEmpty()) {
        result.refusal = bytes.error;
        return result;
    }
    QBuffer buffer;
    buffer.setData(bytes.bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    reader.setDecideFormatFromContent(false);
    // Within what a picture of the largest side may take, whatever its header claims.
    reader.setAllocationLimit(int((qint64(PictureSideRead) * PictureSideRead * 4) >> 20));
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > PictureSideRead || size.height() > PictureSideRead) {
        result.refusal = QStringLiteral("it is no picture that can be read");
        return result;
    }
    // One side too large is enough: 4000 × 3000 in bounds of 800 × 800 becomes 800 × 600. A
    // smaller picture is not enlarged.
    if (size.width() > bounds.width() || size.height() > bounds.height())
        reader.setScaledSize(size.scaled(bounds, Qt::KeepAspectRatio));
    result.image = reader.read();
    if (result.image.isNull())
        result.refusal = QStringLiteral("it is no picture that can be read");
    return result;
}

} // namespace record
