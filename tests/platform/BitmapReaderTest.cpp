// Our own reader and writer for the frame file's variant (24 bits, uncompressed, bottom-up)
// against Qt's reader, which reads every other variant; and drawing a file straight onto the
// canvas against drawing the loaded picture.
#include "platform/BitmapFile.h"
#include "platform/Canvas.h"
#include "platform/Error.h"
#include "support/BmpFile.h"
#include "support/Pixels.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace {

using testsupport::putLe32;

// A picture in which neighbouring pixels, rows and channels all differ.
QImage noisy(int w, int h, QImage::Format format = QImage::Format_RGB32) {
    // The picture is built as RGB32 whatever format is asked for, because setPixel is given plain
    // 32-bit colours here; the conversion comes last.
    QImage picture(w, h, QImage::Format_RGB32);
    // The seed depends on the size alone, so two calls with the same size give the same picture
    // and a failure repeats exactly.
    uint32_t state = uint32_t(w * 7919 + h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Unsigned arithmetic wraps at 32 bits, which the generator relies on. The shift drops
            // the low byte, whose bits repeat soonest, and leaves 24 bits of colour under an
            // opaque alpha.
            state = state * 1664525u + 1013904223u;
            picture.setPixel(x, y, 0xFF000000u | (state >> 8));
        }
    return picture.convertToFormat(format);
}

// What a 24-bit bottom-up file of this picture holds: what the program must save.
QByteArray expectedFile(const QImage& picture) {
    return testsupport::BmpFile::of(picture).bytes();
}

// The same file with its rows stored top-down, a variant only Qt's reader reads.
QByteArray topDown(const QImage& picture) {
    return testsupport::BmpFile::of(picture, 24, true).bytes();
}

// GoogleTest builds a new fixture for each test, so each has a temporary directory of its own and
// the same file names can be used again without clashing. QTemporaryDir removes it afterwards.
class BitmapReaderTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return QDir(dir.path()).filePath(name); }
    // Truncating matters where a loop writes the same name again: a shorter file must not keep the
    // tail of a longer one. The file is closed on return, so the caller reads complete bytes.
    // EXPECT is used because ASSERT needs a function that returns void.
    QString write(const QString& name, const QByteArray& bytes) const {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        return path(name);
    }
    // A file that can't be opened reads as empty, which then fails the comparison with the
    // expected bytes.
    QByteArray read(const QString& file) const {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Gives nullopt when load returns normally, and the message when it throws platform::Error, so
    // an empty message still differs from no error. Other exceptions pass through and fail the
    // test.
    static std::optional<QString> errorOf(const std::function<void()>& load) {
        try {
            load();
            return std::nullopt;
        } catch (const platform::Error& e) {
            return e.message();
        }
    }
    QTemporaryDir dir;
};

// Rows of a 24-bit file are padded to a multiple of 4 bytes, and these widths need 0, 1, 2 and 3
// padding bytes: width 64 takes 192 bytes and no padding, width 5 takes 15 and 1, width 2 takes 6
// and 2, width 3 takes 9 and 3.
const std::vector<QSize> sizes{{1, 1},     {2, 1},   {1, 2},   {3, 3},   {5, 7},
                               {6, 2},     {7, 5},   {33, 17}, {64, 64}, {97, 131},
                               {320, 240}, {641, 3}, {3, 641}, {1001, 2}};

TEST_F(BitmapReaderTest, SavedFramesReadTheSameWithOursAndQtsReader) {
    // Frames come as 32-bit pictures (image files), red first (the demo) or in the file's own
    // byte order (a camera).
    for (const QSize& size : sizes)
        for (QImage::Format format :
             {QImage::Format_RGB32, QImage::Format_RGB888, QImage::Format_BGR888}) {
            SCOPED_TRACE(testing::Message()
                         << size.width() << "x" << size.height() << " " << format);
            const QImage picture = noisy(size.width(), size.height());
            // The three formats hold 8 bits per channel, so the conversion loses nothing and one
            // expected file serves them all.
            ASSERT_TRUE(platform::saveBitmap24(picture.convertToFormat(format), path("frame.bmp")));
            const QByteArray bytes = read(path("frame.bmp"));
            EXPECT_EQ(bytes, expectedFile(picture));

            const QImage ours = platform::loadBitmap(path("frame.bmp"));
            const QImage qts = QImage::fromData(bytes, "BMP");
            // Stops here if Qt can't read the file, since two null pictures would compare equal.
            ASSERT_FALSE(qts.isNull());
            EXPECT_EQ(ours.format(), qts.format());
            // Comparing two QImages does not compare their resolution, so it is checked
            // separately.
            EXPECT_EQ(ours.dotsPerMeterX(), qts.dotsPerMeterX());
            EXPECT_EQ(ours.dotsPerMeterY(), qts.dotsPerMeterY());
            EXPECT_EQ(ours, qts);
            EXPECT_EQ(ours, picture);
        }
}

// Fields that neither reader looks at, and variants that only Qt's reader reads: either way
// loadBitmap gives what Qt's reader gives.
TEST_F(BitmapReaderTest, HeaderVariantsReadAsQtReadsThem) {
    // A row of 13 pixels takes 39 bytes and 1 of padding, so the variants are tried on padded
    // rows.
    const QImage picture = noisy(13, 9);
    const QByteArray plain = expectedFile(picture);
    // Each change is made to a fresh copy of the plain file, so a case differs from it only in the
    // fields it names.
    auto with = [&](const std::function<void(QByteArray&)>& change) {
        QByteArray b = plain;
        change(b);
        return b;
    };
    // The same pixels after a gap, or after an unused colour table.
    QByteArray gap = plain;
    // The two headers take 14 + 40 = 54 bytes. Eight bytes put in there move the pixels to 62, and
    // the offset field at byte 10 has to say so.
    gap.insert(54, QByteArray(8, '\x55'));
    putLe32(gap, 10, 62);
    QByteArray table = gap;
    // Two colours of 4 bytes each fill exactly the 8 bytes of the gap, so the pixels still start
    // at 62.
    putLe32(table, 46, 2);

    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const std::vector<Case> cases{
        {"as we write it", plain},
        {"file size field wrong", with([](QByteArray& b) { putLe32(b, 2, 7); })},
        {"reserved fields set", with([](QByteArray& b) { putLe32(b, 6, 0xDEADBEEF); })},
        {"image size field zero", with([](QByteArray& b) { putLe32(b, 34, 0); })},
        {"image size field wrong", with([](QByteArray& b) { putLe32(b, 34, 12345); })},
        {"no resolution", with([](QByteArray& b) {
             putLe32(b, 38, 0);
             putLe32(b, 42, 0);
         })},
        {"other resolution", with([](QByteArray& b) {
             // The two directions get different values, so a reader that swapped them would be
             // noticed.
             putLe32(b, 38, 3780);
             putLe32(b, 42, 1);
         })},
        {"important colours set", with([](QByteArray& b) { putLe32(b, 50, 3); })},
        {"trailing bytes", plain + QByteArray(100, '\x7F')},
        {"top-down rows", topDown(picture)},
        {"pixels after a gap", gap},
        {"a colour table", table},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage qts = QImage::fromData(c.bytes, "BMP");
        ASSERT_FALSE(qts.isNull());
        const QImage ours = platform::loadBitmap(write("variant.bmp", c.bytes));
        EXPECT_EQ(ours.format(), qts.format());
        EXPECT_EQ(ours.dotsPerMeterX(), qts.dotsPerMeterX());
        EXPECT_EQ(ours.dotsPerMeterY(), qts.dotsPerMeterY());
        EXPECT_EQ(ours, qts);
        // Agreeing with Qt's reader is not enough: the pixels must also be the original ones.
        // Converting first leaves the reader free in its choice of format.
        EXPECT_EQ(ours.convertToFormat(QImage::Format_RGB32), picture);
    }
}

TEST_F(BitmapReaderTest, EveryPictureFormatIsSavedAsTheSameFile) {
    const QImage picture = noisy(23, 11);
    const QByteArray expected = expectedFile(picture);
    // The picture is opaque, so premultiplying by alpha changes no colour and these formats all
    // describe the same pixels.
    for (QImage::Format format :
         {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_ARGB32_Premultiplied,
          QImage::Format_RGB888, QImage::Format_BGR888, QImage::Format_RGBX8888}) {
        SCOPED_TRACE(format);
        ASSERT_TRUE(platform::saveBitmap24(picture.convertToFormat(format), path("f.bmp")));
        EXPECT_EQ(read(path("f.bmp")), expected);
    }
    // A picture of few colours keeps them.
    const QImage indexed = picture.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    // The expected file is made from the indexed picture, not the original, so whatever the
    // reduction does to the colours is not held against the save.
    ASSERT_TRUE(platform::saveBitmap24(indexed, path("f.bmp")));
    EXPECT_EQ(read(path("f.bmp")), expectedFile(indexed));
}

// Drawing the file straight onto the canvas leaves every canvas pixel as drawing the loaded
// picture does: pictures smaller, wider, taller and larger than the canvas, odd widths, our
// variant and one that Qt reads.
TEST_F(BitmapReaderTest, DrawingAFileMatchesDrawingItsPicture) {
    const QSize canvasSize(45, 31);
    // 44x30, 45x31 and 46x32 lie one pixel below, at and above the canvas size in both directions,
    // where a clipping mistake of one would show.
    for (const QSize& size : std::vector<QSize>{{1, 1},
                                                {7, 5},
                                                {45, 31},
                                                {44, 30},
                                                {46, 32},
                                                {101, 3},
                                                {3, 77},
                                                {333, 221},
                                                {1920, 1080}}) {
        for (bool ours : {true, false}) {
            SCOPED_TRACE(testing::Message()
                         << size.width() << "x" << size.height() << (ours ? " ours" : " Qt's"));
            const QImage picture = noisy(size.width(), size.height());
            const QByteArray bytes = expectedFile(picture);
            const QString file = write("frame.bmp", ours ? bytes : topDown(picture));

            // Both canvases start with the same background, so the comparison also covers the
            // pixels beside a picture smaller than the canvas.
            platform::Canvas direct(canvasSize, QColor(1, 2, 3));
            platform::Canvas loaded(canvasSize, QColor(1, 2, 3));
            int changes = 0;
            direct.setOnChanged([&](const QRect&) { ++changes; });
            platform::drawBitmapFile(file, direct);
            loaded.draw(platform::loadBitmap(file));
            EXPECT_EQ(direct.image(), loaded.image());
            EXPECT_GT(changes, 0);
            // Ties the result to the source picture, as two canvases that were wrong in the same
            // way would still match. Pixel (0, 0) is covered by even the 1x1 picture.
            EXPECT_EQ(direct.pixel(0, 0), testsupport::pixelColour(picture, 0, 0));
        }
    }
}

TEST_F(BitmapReaderTest, DrawingAFileFailsAsLoadingItDoesAndDrawsNothing) {
    const QByteArray good = expectedFile(noisy(40, 30));
    QByteArray huge = good;
    // Bytes 18 and 22 hold the width and height. The header now claims 100000 x 100000 x 3 bytes,
    // about 30 GB, while 3600 bytes of pixels follow.
    putLe32(huge, 18, 100000);
    putLe32(huge, 22, 100000);
    struct Case {
        const char* name;
        std::optional<QByteArray> bytes; // none: no file at all
    };
    // A row here is 40 x 3 = 120 bytes without padding. Rows are stored bottom-up, so cutting the
    // last 120 bytes removes the picture's top row, and cutting one byte leaves that row
    // incomplete.
    const std::vector<Case> cases{
        {"missing", std::nullopt},
        {"zero bytes", QByteArray()},
        {"not BM", QByteArray("XY") + good.mid(2)},
        {"header only", good.left(54)},
        {"last row missing a byte", good.left(good.size() - 1)},
        {"first row missing", good.left(good.size() - 120)},
        {"claims 100000 x 100000", huge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path("case.bmp");
        // The file of the case before must be gone, or a case without bytes would find it.
        QFile::remove(file);
        if (c.bytes)
            write("case.bmp", *c.bytes);
        const auto loadError = errorOf([&] { platform::loadBitmap(file); });
        platform::Canvas canvas(QSize(50, 40), Qt::white);
        int changes = 0;
        canvas.setOnChanged([&](const QRect&) { ++changes; });
        const auto drawError = errorOf([&] { platform::drawBitmapFile(file, canvas); });
        EXPECT_EQ(drawError, loadError);
        // No reported change and a white corner mean that the failure came before anything was
        // painted, not after a few rows.
        EXPECT_EQ(changes, 0);
        EXPECT_EQ(canvas.pixel(0, 0), 0xFFFFFFu);
    }
}

TEST_F(BitmapReaderTest, ASaveIntoADirectoryFailsAndLeavesNothingBehind) {
    ASSERT_TRUE(QDir(dir.path()).mkdir("train.bmp"));
    EXPECT_FALSE(platform::saveBitmap24(noisy(4, 4), path("train.bmp")));
    EXPECT_TRUE(QFileInfo(path("train.bmp")).isDir());
    // Hidden entries are listed too, so a temporary file left under a dotted name would be found.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"train.bmp"});
}

#ifdef Q_OS_UNIX
TEST_F(BitmapReaderTest, ASaveThroughALinkReplacesTheFileItNamesAndKeepsItsPermissions) {
    ASSERT_TRUE(QDir(dir.path()).mkdir("frames"));
    // The real file has a directory of its own, so the listing at the end shows whatever a save
    // leaves beside it.
    const QString real = path("frames/real.bmp");
    ASSERT_TRUE(platform::saveBitmap24(noisy(3, 3), real));
    // This is mode 0640. Under the common umask 022 a newly created file would get 0644, so a save
    // that lost the permissions would show.
    const auto permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(real, permissions));
    ASSERT_TRUE(QFile::link(real, path("train.bmp")));

    const QImage picture = noisy(9, 4);
    ASSERT_TRUE(platform::saveBitmap24(picture, path("train.bmp")));
    // Still a link: the save has to write to the link's target, not put a plain file in the link's
    // place.
    EXPECT_TRUE(QFileInfo(path("train.bmp")).isSymLink());
    EXPECT_EQ(read(real), expectedFile(picture));
    const QFile::Permissions ownerGroupOther(0x7077); // the per-user bits mirror the owner's
    // The permissions set are 0x6040. For the owner they read back as 0x6640, and the mask removes
    // the 0x0600.
    EXPECT_EQ(QFile::permissions(real) & ownerGroupOther, permissions);
    EXPECT_EQ(QDir(path("frames")).entryList(QDir::Files | QDir::Hidden), QStringList{"real.bmp"});
}
#endif

} // namespace
