// setup.ini as anyone may have written or handed it on: any bytes must be read without a crash,
// every value taken must lie in its range (a colour range the right way up), a GStreamer pipeline
// is never taken as the camera, nor a program to run without this account's seal, and what was
// taken survives "remember" and the next start
// unchanged.
#include "capture/SourceText.h"
#include "setup/SetupFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

namespace {

using setup::Values;

// The start values, as the window has them when it reads setup.ini.
const Values base{100,   125, 140, 110, 12, 220, 256, 180, 250, 0, 120, setup::Mode::Change,
                  false, {}};

QTemporaryDir& workDir() {
    // In memory where there is such a folder: every input is written and saved anew.
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                 ? QStringLiteral("/dev/shm/spoorwacht-fuzz-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/spoorwacht-fuzz-XXXXXX"));
    // The account's configuration is the fuzzer's own, and holds no key to seal a program with.
    static const bool configured =
        qputenv("XDG_CONFIG_HOME", QDir(dir.path()).filePath(QStringLiteral("config")).toUtf8());
    (void)configured;
    return dir;
}

bool inRange(int32_t value, int32_t lowest, int32_t highest) {
    return value >= lowest && value <= highest;
}

void checkRanges(const Values& v) {
    for (int32_t x : {v.blok1x, v.blok2x})
        if (!inRange(x, 0, setup::AreaWidth - 1))
            abort();
    for (int32_t y : {v.blok1y, v.blok2y})
        if (!inRange(y, 0, setup::AreaHeight - 1))
            abort();
    if (!inRange(v.trainby, 0, 100))
        abort();
    for (auto [min, max] :
         {std::pair{v.redmin, v.redmax}, {v.greenmin, v.greenmax}, {v.bluemin, v.bluemax}})
        if (!inRange(min, 0, 256) || !inRange(max, 0, 256) || min > max)
            abort();
    if (capture::isPipelineSource(v.source))
        abort();
    // No input can hold the seal of a key that does not exist.
    if (!v.onpassage.isEmpty())
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // QSettings keeps the files it has read in memory: a name of its own for every input.
    static quint64 count = 0;
    ++count;
    const QDir dir(workDir().path());
    const QString path = dir.filePath(QStringLiteral("setup-%1.ini").arg(count));
    const QString again = dir.filePath(QStringLiteral("again-%1.ini").arg(count));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
            return 0;
    }
    const setup::ReadResult read = setup::readSetup(path, base);
    if (!read.found)
        abort();
    checkRanges(read.values);
    for (const QString& line : read.ignored)
        if (line.isEmpty())
            abort();

    // Remembered and read at the next start: the same values, with nothing to say about them.
    if (read.readable) {
        if (!setup::writeSetup(again, read.values).isEmpty())
            abort();
        const setup::ReadResult back = setup::readSetup(again, base);
        if (!back.readable || !(back.values == read.values) || !back.ignored.isEmpty())
            abort();
    }
    QFile::remove(path);
    QFile::remove(again);
    return 0;
}
