// The frame file as a reader finds it while it is being replaced.
#include "platform/BitmapFile.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

QImage pattern(int seed) {
    QImage picture(320, 240, QImage::Format_RGB888);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb((x * seed) & 0xFF, (y + seed) & 0xFF, (x ^ y) & 0xFF));
    return picture;
}

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The bytes are exactly one of the frames that were saved, as the saves wrote them.
bool isOneOf(const QByteArray& bytes, const std::vector<QByteArray>& frames) {
    return std::find(frames.begin(), frames.end(), bytes) != frames.end();
}

TEST(FrameFileTest, AReaderNeverSeesAPartlyWrittenFrame) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = QDir(dir.path()).filePath(QStringLiteral("train.bmp"));

    // What each frame looks like on disk.
    const std::vector<QImage> pictures{pattern(1), pattern(2), pattern(3)};
    std::vector<QByteArray> frames;
    for (const QImage& picture : pictures) {
        ASSERT_TRUE(platform::saveBitmap24(picture, path));
        frames.push_back(fileBytes(path));
    }
    // The check itself tells a cut-off frame from a whole one.
    ASSERT_FALSE(isOneOf(frames[0].left(frames[0].size() - 1), frames));

    // A second thread saves the frames in turn, as grabs do, while this one reads.
    constexpr int Saves = 300;
    std::atomic<bool> done{false};
    int failedSaves = 0;
    std::thread writer([&] {
        for (int i = 0; i < Saves; ++i)
            failedSaves += !platform::saveBitmap24(pictures[size_t(i) % pictures.size()], path);
        done = true;
    });
    int reads = 0, partial = 0, unloadable = 0;
    while (!done) {
        const QByteArray bytes = fileBytes(path);
        ++reads;
        if (!isOneOf(bytes, frames))
            ++partial;
        if (reads % 25 == 0) {
            try {
                const QImage loaded =
                    platform::loadBitmap(path).convertToFormat(QImage::Format_RGB888);
                unloadable += std::find(pictures.begin(), pictures.end(), loaded) == pictures.end();
            } catch (const std::exception&) {
                ++unloadable;
            }
        }
    }
    writer.join();

    EXPECT_EQ(failedSaves, 0);
    EXPECT_GT(reads, 0);
    EXPECT_EQ(partial, 0) << "of " << reads << " reads";
    EXPECT_EQ(unloadable, 0);
    // The saves leave nothing beside the frame.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("train.bmp")});
}

} // namespace
