// A row's picture is shown only when it is a regular file in the record's own passages/ folder,
// however the row names it and whatever links stand in the way.
#include "record/PictureFile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Encodes a plain image in memory, so the cases need no picture files of their own and can alter
// the bytes before writing them.
QByteArray jpeg(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(200, 160, 40));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

// A failed ASSERT returns from this helper only, and the caller goes on. The file is closed as it
// goes out of scope, so the bytes are on disk before a test reads them.
void write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class PictureFileTest : public ::testing::Test {
protected:
    // The data directory and the outside folder are siblings, so a path with enough ".." really
    // reaches secret.jpg. That file is a good picture of the same size as the one inside: a
    // refusal can only come from where it stands, not from what it holds.
    void SetUp() override {
        root_ = QDir(top_.path()).filePath("data");
        outside_ = QDir(top_.path()).filePath("outside");
        ASSERT_TRUE(QDir().mkpath(root_ + "/passages/2026-06-15"));
        ASSERT_TRUE(QDir().mkpath(outside_));
        write(root_ + "/passages/2026-06-15/14-00-00.jpg", jpeg({320, 180}));
        write(outside_ + "/secret.jpg", jpeg({320, 180}));
    }
    // Each test has a folder of its own, removed with all its content when the fixture is
    // destroyed.
    QTemporaryDir top_;
    QString root_, outside_;
};

struct PathCase {
    const char* name;
    // May hold the word OUTSIDE, replaced in the test by the outside folder's path, which is known
    // only at run time.
    QString picture;
    // Puts what the case needs in place, given the data directory and a folder outside it.
    std::function<void(const QString& root, const QString& outside)> setUp;
    const char* refusal; // nullptr: shown
};
void PrintTo(const PathCase& c, std::ostream* os) {
    *os << c.name;
}

class PicturePathTest : public PictureFileTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(PicturePathTest, OnlyAPictureOfTheRecordsOwnFolderIsShown) {
    const PathCase& c = GetParam();
    // Cases that need nothing more than the fixture's files give {}, an empty function; calling
    // that would throw.
    if (c.setUp)
        c.setUp(root_, outside_);
    QString picture = c.picture;
    picture.replace("OUTSIDE", outside_);
    // The bounds have the shape of the 320 × 180 pictures, so a picture shown fills them exactly,
    // at a quarter of its size.
    const record::PictureRead read = record::readPassagePicture(root_, picture, {80, 45});
    if (!c.refusal) {
        EXPECT_TRUE(read.refusal.isEmpty()) << read.refusal.toStdString();
        EXPECT_EQ(read.image.size(), QSize(80, 45));
    } else {
        EXPECT_TRUE(read.image.isNull());
        EXPECT_EQ(read.refusal, c.refusal);
    }
}

// Two refusals for two checks: the first goes by the text of the name, the second by where a
// well-named path leads once links are followed. The .png case names a file that does not exist
// and still gets the first, so the name is judged before the disk.
const char* const NotNamed = "it is not named as a picture of passages/";
const char* const Outside = "it leads outside passages/";

INSTANTIATE_TEST_SUITE_P(
    Paths, PicturePathTest,
    ::testing::Values(
        PathCase{"InItsDayFolder", "passages/2026-06-15/14-00-00.jpg", {}, nullptr},
        PathCase{"ASecondOfTheSameSecond", "passages/2026-06-15/14-00-00-2.jpg",
                 [](const QString& root, const QString&) {
                     QFile::copy(root + "/passages/2026-06-15/14-00-00.jpg",
                                 root + "/passages/2026-06-15/14-00-00-2.jpg");
                 },
                 nullptr},
        PathCase{"AnAbsolutePath", "OUTSIDE/secret.jpg", {}, NotNamed},
        PathCase{
            "UpOutOfTheDayFolder", "passages/2026-06-15/../../../outside/secret.jpg", {}, NotNamed},
        PathCase{"UpInPlaceOfTheDay", "passages/../../outside/secret.jpg", {}, NotNamed},
        PathCase{
            "AQtResource", ":/qt-project.org/styles/commonstyle/images/up-16.png", {}, NotNamed},
        PathCase{"AResourceAsAUrl", "qrc:/passages/2026-06-15/14-00-00.jpg", {}, NotNamed},
        PathCase{"BackslashesUpward", "passages/2026-06-15/..\\..\\x.jpg", {}, NotNamed},
        PathCase{"NotAJpegName", "passages/2026-06-15/14-00-00.png", {}, NotNamed},
        PathCase{"NoDayFolder", "passages/14-00-00.jpg", {}, NotNamed},
        PathCase{"ALinkInTheDayFolderToOutside", "passages/2026-06-15/link.jpg",
                 [](const QString& root, const QString& outside) {
                     QFile::link(outside + "/secret.jpg", root + "/passages/2026-06-15/link.jpg");
                 },
                 Outside},
        PathCase{"ADayFolderThatIsALinkToOutside", "passages/2026-06-16/secret.jpg",
                 [](const QString& root, const QString& outside) {
                     // The link is the folder here, not the file: secret.jpg itself is a regular
                     // file, so looking at the last part of the path alone would let it through.
                     QFile::link(outside, root + "/passages/2026-06-16");
                 },
                 Outside},
        PathCase{"ALinkThatStaysInside", "passages/2026-06-15/alias.jpg",
                 [](const QString& root, const QString&) {
                     // Links are not refused as such; what counts is that the target lies inside
                     // passages/.
                     QFile::link(root + "/passages/2026-06-15/14-00-00.jpg",
                                 root + "/passages/2026-06-15/alias.jpg");
                 },
                 nullptr},
        PathCase{"AFifo", "passages/2026-06-15/fifo.jpg",
                 [](const QString& root, const QString&) {
                     // An ordinary open of a FIFO for reading waits for a writer, and none ever
                     // comes here, so a reader that did that would hang the test instead of
                     // failing it.
                     mkfifo(QFile::encodeName(root + "/passages/2026-06-15/fifo.jpg"), 0600);
                 },
                 "it is not a regular file"},
        PathCase{"AFolder", "passages/2026-06-15/folder.jpg",
                 [](const QString& root, const QString&) {
                     QDir().mkpath(root + "/passages/2026-06-15/folder.jpg");
                 },
                 "it is not a regular file"},
        PathCase{"NotThere", "passages/2026-06-15/09-00-00.jpg", {}, "it is not there"},
        PathCase{"NoPictureInside", "passages/2026-06-15/junk.jpg",
                 [](const QString& root, const QString&) {
                     // Regular, well named and small, so it passes the other checks and is refused
                     // for its content.
                     write(root + "/passages/2026-06-15/junk.jpg", QByteArray(5000, 'x'));
                 },
                 "it is no picture that can be read"},
        PathCase{"LargerThanTheBound", "passages/2026-06-15/large.jpg",
                 [](const QString& root, const QString&) {
                     QFile file(root + "/passages/2026-06-15/large.jpg");
                     file.open(QIODevice::WriteOnly);
                     // One byte over the bound, the smallest size that is too large.
                     file.resize(record::PictureBytesRead + 1); // sparse: costs no disk
                 },
                 "it is larger than 32 MB"},
        // A few hundred bytes whose header claims 60000 × 60000 pixels.
        PathCase{"ClaimsAHugeSize", "passages/2026-06-15/claims.jpg",
                 [](const QString& root, const QString&) {
                     QByteArray bytes = jpeg({16, 16});
                     // Finds the frame header's marker. After its two bytes come two of length and
                     // one of precision, so height starts at offset 5 and width at 7, high byte
                     // first: 0xEA60 is 60000. At four bytes a pixel the image would take 14.4 GB,
                     // which a bound on the file's size can't catch.
                     const qsizetype frame = bytes.indexOf("\xFF\xC0");
                     bytes[frame + 5] = char(0xEA);
                     bytes[frame + 6] = char(0x60);
                     bytes[frame + 7] = char(0xEA);
                     bytes[frame + 8] = char(0x60);
                     write(root + "/passages/2026-06-15/claims.jpg", bytes);
                 },
                 "it is no picture that can be read"}),
    [](const auto& info) { return std::string(info.param.name); });

// The data directory itself may be reached through a link (a folder moved to another disk).
TEST_F(PictureFileTest, ADataDirectoryReachedThroughALinkIsItsOwn) {
    // The picture's resolved path starts with the real folder, not with this link, so the data
    // directory has to be resolved too before the two are compared; otherwise each picture would
    // seem to lie outside.
    const QString linked = QDir(top_.path()).filePath("linked");
    ASSERT_TRUE(QFile::link(root_, linked));
    const record::PictureRead read =
        record::readPassagePicture(linked, "passages/2026-06-15/14-00-00.jpg", {1920, 1080});
    EXPECT_TRUE(read.refusal.isEmpty()) << read.refusal.toStdString();
    EXPECT_EQ(read.image.size(), QSize(320, 180)) << "never scaled up";
}

} // namespace
