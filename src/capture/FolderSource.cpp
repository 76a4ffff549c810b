// Driver 0 as a folder of images: each grab takes the next file in name order.
#include "capture/BlockTap.h"
#include "capture/FrameSource.h"

#include <QDir>
#include <QImageReader>
#include <algorithm>

namespace capture {
namespace {

QStringList imageNameFilters() {
    QStringList filters;
    for (const QByteArray& suffix : QImageReader::supportedImageFormats())
        filters << QStringLiteral("*.") + QString::fromLatin1(suffix);
    return filters;
}

// The folder's pictures in name order.
QStringList listImages(const QDir& folder) {
    QStringList files =
        folder.entryList(imageNameFilters(), QDir::Files | QDir::Readable, QDir::NoSort);
    std::sort(files.begin(), files.end());
    return files;
}

class FolderSource final : public FrameSource {
public:
    FolderSource(QDir folder, QStringList files, std::shared_ptr<BlockTap> tap)
        : FrameSource(std::move(tap)), folder_(folder), files_(std::move(files)),
          place_(replayPlace()) {}

    bool grab(QImage& frame) override {
        ReplayPlace& place = *place_;
        auto next = std::upper_bound(files_.cbegin(), files_.cend(), place.lastFile);
        if (next == files_.cend()) {
            // Out of pictures: look again, so pictures added meanwhile are taken at once.
            files_ = listImages(folder_);
            next = std::upper_bound(files_.cbegin(), files_.cend(), place.lastFile);
        }
        exhausted_ = next == files_.cend();
        if (exhausted_) {
            noteLinkProblem(QStringLiteral("no new picture in the folder"), ProblemSaidBy::Source);
            return false;
        }
        // The file is taken even when it can't be read, so one bad file doesn't stop the replay.
        place.lastFile = *next;
        QImageReader reader(folder_.filePath(*next));
        reader.setAutoTransform(false);
        frame = reader.read();
        // A replay's frames come only as they are grabbed: the tap sees those.
        if (BlockTap* sampled = tap())
            sampled->offerImage(frame, monotonicMs());
        return !frame.isNull();
    }

    // Until a grab finds no new picture.
    bool delivering() const override { return !exhausted_; }

private:
    QDir folder_;
    bool exhausted_ = false;
    QStringList files_; // in name order
    std::shared_ptr<ReplayPlace> place_;
};

} // namespace

std::unique_ptr<FrameSource> openFolderSource(const QString& folder,
                                              const std::shared_ptr<BlockTap>& tap) {
    QDir dir(folder);
    if (!dir.exists())
        return nullptr;
    // Listed afresh on every connect, so frames added meanwhile are found.
    return std::make_unique<FolderSource>(dir, listImages(dir), tap);
}

} // namespace capture
