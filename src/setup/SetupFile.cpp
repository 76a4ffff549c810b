#include "setup/SetupFile.h"

#include "capture/SourceText.h"
#include "detect/DetectionState.h"
#include "notify/ProgramSeal.h"
#include "platform/Paths.h"
#include "stitch/Band.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QVariant>
#include <optional>

namespace setup {

const std::array<NumberKey, 17> numberKeys{{
    {"blok1x", &Values::blok1x, &blok1x, 0, AreaWidth - 1, true},
    {"blok1y", &Values::blok1y, &blok1y, 0, AreaHeight - 1, true},
    {"blok2x", &Values::blok2x, &blok2x, 0, AreaWidth - 1, true},
    {"blok2y", &Values::blok2y, &blok2y, 0, AreaHeight - 1, true},
    {"trainby", &Values::trainby, &settings.trainby, 0, 100, false},
    {"redmin", &Values::redmin, &settings.redmin, 0, 256, false},
    {"redmax", &Values::redmax, &settings.redmax, 0, 256, false},
    {"greenmin", &Values::greenmin, &settings.greenmin, 0, 256, false},
    {"greenmax", &Values::greenmax, &settings.greenmax, 0, 256, false},
    {"bluemin", &Values::bluemin, &settings.bluemin, 0, 256, false},
    {"bluemax", &Values::bluemax, &settings.bluemax, 0, 256, false},
    {"matchminutes", &Values::matchminutes, &record::matchMinutes, 0, record::MaxMatchMinutes,
     false},
    {"blockdistance", &Values::blockdistance, &record::blockDistanceM, 0, record::MaxBlockDistanceM,
     false},
    {"bandleft", &Values::bandleft, &stitch::bandLeft, 0, AreaWidth - 1, true},
    {"bandtop", &Values::bandtop, &stitch::bandTop, 0, AreaHeight - 1, true},
    {"bandwidth", &Values::bandwidth, &stitch::bandWidth, 0, AreaWidth, false},
    {"bandheight", &Values::bandheight, &stitch::bandHeight, 0, AreaHeight, false},
}};

namespace {

struct ColourRange {
    const char* min;
    const char* max;
    int32_t Values::*minField;
    int32_t Values::*maxField;
};

const ColourRange colourRanges[] = {
    {"redmin", "redmax", &Values::redmin, &Values::redmax},
    {"greenmin", "greenmax", &Values::greenmin, &Values::greenmax},
    {"bluemin", "bluemax", &Values::bluemin, &Values::bluemax},
};

const QLatin1StringView ModeKey("mode"), ScanKey("scan"), SourceKey("source"), SteadyKey("steady"),
    NotifyKey("notify"), OnPassageKey("onpassage"), OnPassageSealKey("onpassageseal");

constexpr QFileDevice::Permissions OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// INI values are text; a list is what a comma outside double quotes makes of one, and
// "@Rect(...)" and the like stand for other types. A value QSettings still holds from a write in
// this run comes typed (a number, a flag) and is taken as its text.
std::optional<QString> textOf(const QVariant& value) {
    const int type = value.typeId();
    if (type == QMetaType::QStringList || type == QMetaType::QVariantList ||
        !value.canConvert<QString>())
        return std::nullopt;
    return value.toString();
}

// The key and, where it is text, its value as the file has it: what the user looks for. A
// camera is named without its password, as everywhere else.
QString named(const QString& key, const QVariant& value) {
    const auto quoted = [&key](const QString& text) {
        return QStringLiteral("%1 \"%2\"")
            .arg(key, key == SourceKey ? capture::withoutSecrets(text) : text);
    };
    if (value.typeId() == QMetaType::QStringList)
        return quoted(value.toStringList().join(QLatin1Char(',')));
    if (const auto text = textOf(value))
        return quoted(*text);
    return key;
}

// A file anyone may have handed on must not run a pipeline at start: one can copy, overwrite or
// send files as well as show a camera.
QString pipelineRefused(const QString& source) {
    return named(SourceKey, source) +
           QStringLiteral(" is a GStreamer pipeline, which only --camera starts");
}

ReadResult notRead(ReadResult result, const QString& why) {
    result.ignored = QStringList{QStringLiteral("setup.ini %1").arg(why)};
    return result;
}

void readNumbers(const QSettings& ini, ReadResult& result) {
    for (const NumberKey& key : numberKeys) {
        const QString name = QLatin1String(key.name);
        if (!ini.contains(name))
            continue;
        const QVariant value = ini.value(name);
        bool whole = false;
        const int number = textOf(value).value_or(QString()).trimmed().toInt(&whole, 10);
        if (!whole)
            result.ignored << named(name, value) + QStringLiteral(" is not a whole number");
        else if (number < key.lowest || number > key.highest) {
            const QString range = QStringLiteral("%1 to %2").arg(key.lowest).arg(key.highest);
            result.ignored << QStringLiteral("%1 %2 lies outside %3")
                                  .arg(name)
                                  .arg(number)
                                  .arg(key.blockOrigin
                                           ? QStringLiteral("the picture (%1)").arg(range)
                                           : range);
        } else
            result.values.*key.field = number;
    }
}

// A range that would count nothing is a slip, not a choice: both bounds keep their values.
void checkRanges(const Values& base, ReadResult& result) {
    for (const ColourRange& range : colourRanges) {
        const int32_t min = result.values.*range.minField;
        const int32_t max = result.values.*range.maxField;
        if (min <= max)
            continue;
        result.ignored << QStringLiteral("%1 %2 is above %3 %4")
                              .arg(QLatin1String(range.min))
                              .arg(min)
                              .arg(QLatin1String(range.max))
                              .arg(max);
        result.values.*range.minField = base.*range.minField;
        result.values.*range.maxField = base.*range.maxField;
    }
}

// Like a pipeline, a program to run must not come from a file someone else wrote: it is taken
// only under the seal this account put on it when it remembered the setup.
void readProgram(const QSettings& ini, ReadResult& result) {
    if (!ini.contains(OnPassageKey))
        return;
    const QVariant value = ini.value(OnPassageKey);
    const auto program = textOf(value);
    if (!program) {
        result.ignored << named(OnPassageKey, value) +
                              QStringLiteral(" has a comma outside double quotes");
        return;
    }
    const QString seal = textOf(ini.value(OnPassageSealKey)).value_or(QString());
    if (program->isEmpty() || notify::sealHolds(*program, seal))
        result.values.onpassage = *program;
    else
        result.ignored << named(OnPassageKey, value) +
                              QStringLiteral(" was not remembered by this user account; only "
                                             "--on-passage names a program to run");
}

void readChoices(const QSettings& ini, ReadResult& result) {
    if (ini.contains(ModeKey)) {
        const QVariant value = ini.value(ModeKey);
        const QString mode = textOf(value).value_or(QString()).trimmed().toLower();
        if (mode == QLatin1String("geel"))
            result.values.mode = Mode::Geel;
        else if (mode == QLatin1String("change"))
            result.values.mode = Mode::Change;
        else
            result.ignored << named(ModeKey, value) + QStringLiteral(" is neither geel nor change");
    }
    // true or false, as 1 or 0 as well.
    const auto yesNo = [&](QLatin1StringView key, bool& into) {
        if (!ini.contains(key))
            return;
        const QVariant value = ini.value(key);
        const QString text = textOf(value).value_or(QString()).trimmed().toLower();
        if (text == QLatin1String("true") || text == QLatin1String("1"))
            into = true;
        else if (text == QLatin1String("false") || text == QLatin1String("0"))
            into = false;
        else
            result.ignored << named(key, value) + QStringLiteral(" is neither true nor false");
    };
    yesNo(ScanKey, result.values.scan);
    yesNo(SteadyKey, result.values.steady);
    yesNo(NotifyKey, result.values.notify);
    readProgram(ini, result);
    if (ini.contains(SourceKey)) {
        const QVariant value = ini.value(SourceKey);
        const auto source = textOf(value);
        if (source && capture::isPipelineSource(*source))
            result.ignored << pipelineRefused(*source);
        else if (source)
            result.values.source = *source;
        else
            result.ignored << named(SourceKey, value) +
                                  QStringLiteral(" has a comma outside double quotes");
    }
}

bool known(const QString& key) {
    for (const NumberKey& number : numberKeys)
        if (key == QLatin1String(number.name))
            return true;
    return key == ModeKey || key == ScanKey || key == SourceKey || key == SteadyKey ||
           key == NotifyKey || key == OnPassageKey || key == OnPassageSealKey;
}

QString cannotSave(const QString& path, const QString& why) {
    return QStringLiteral("Cannot save the setup to %1: %2").arg(path, why);
}

// QSettings says only that it failed; the likely reasons, in words.
QString whySettingsFailed(const QString& path) {
    const QFileInfo folder(QFileInfo(path).absolutePath());
    if (!folder.exists())
        return QStringLiteral("the folder %1 does not exist").arg(folder.filePath());
    if (!folder.isDir())
        return QStringLiteral("%1 is not a folder").arg(folder.filePath());
    return QStringLiteral("the disk is full or the folder is read-only");
}

} // namespace

QString setupPath() {
    return QDir(platform::dataDir()).filePath(QStringLiteral("setup.ini"));
}

ReadResult readSetup(const QString& path, const Values& base) {
    ReadResult result;
    result.values = base;
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return result;
    result.found = true;
    // Anything but a plain file could keep the start waiting (a pipe) or never end (a device).
    if (info.isDir())
        return notRead(result, QStringLiteral("is a folder, not a file"));
    if (!info.exists())
        return notRead(result, QStringLiteral("is a link to nothing"));
    if (!info.isFile())
        return notRead(result, QStringLiteral("is not a plain file"));
    if (info.size() > MaxFileBytes)
        return notRead(result,
                       QStringLiteral("is too large for a setup (%1 bytes)").arg(info.size()));

    const QSettings ini(path, QSettings::IniFormat);
    if (ini.status() == QSettings::AccessError)
        return notRead(result, QStringLiteral("can't be read"));
    result.readable = true;

    readNumbers(ini, result);
    checkRanges(base, result);
    readChoices(ini, result);
    QStringList unknown;
    for (const QString& key : ini.allKeys())
        if (!known(key))
            unknown << key;
    unknown.sort();
    for (const QString& key : unknown)
        result.ignored << QStringLiteral("unknown key \"%1\"").arg(key);
    // Known only once every key has been read.
    if (ini.status() == QSettings::FormatError)
        result.ignored << QStringLiteral("lines that are not key=value were skipped");
    return result;
}

QString writeSetup(const QString& path, const Values& setup) {
    if (QFileInfo(path).isDir())
        return cannotSave(path, QStringLiteral("a folder stands in its place"));
    // QSettings keeps the first error it meets, also one in reading a damaged earlier file; so it
    // writes a fresh file, whose status then tells whether the write worked, and that file's
    // bytes replace setup.ini in one step.
    const QString fresh = path + QStringLiteral(".new");
    QFile::remove(fresh);
    // A camera's address may hold its password: the file is its owner's alone from its first
    // byte on. QSettings keeps the rights of a file that is there already.
    if (QFile made(fresh); !made.open(QIODevice::WriteOnly) || !made.setPermissions(OwnerOnly)) {
        QFile::remove(fresh);
        return cannotSave(path, whySettingsFailed(path));
    }
    {
        QSettings ini(fresh, QSettings::IniFormat);
        for (const NumberKey& key : numberKeys)
            ini.setValue(QLatin1String(key.name), setup.*key.field);
        ini.setValue(ModeKey,
                     setup.mode == Mode::Geel ? QStringLiteral("geel") : QStringLiteral("change"));
        ini.setValue(ScanKey, setup.scan);
        ini.setValue(SteadyKey, setup.steady);
        if (!capture::isPipelineSource(setup.source))
            ini.setValue(SourceKey, setup.source);
        ini.setValue(NotifyKey, setup.notify);
        if (!setup.onpassage.isEmpty()) {
            ini.setValue(OnPassageKey, setup.onpassage);
            ini.setValue(OnPassageSealKey, notify::sealOf(setup.onpassage));
        }
        ini.sync();
        if (ini.status() != QSettings::NoError) {
            QFile::remove(fresh);
            return cannotSave(path, whySettingsFailed(path));
        }
    }
    QFile written(fresh);
    const bool read = written.open(QIODevice::ReadOnly);
    const QByteArray bytes = written.readAll();
    written.close();
    QFile::remove(fresh);
    if (!read)
        return cannotSave(path, written.errorString());

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(OwnerOnly) ||
        file.write(bytes) != bytes.size() || !file.commit())
        return cannotSave(path, file.errorString());
    return {};
}

QStringList notRemembered(const Values& setup) {
    if (capture::isPipelineSource(setup.source))
        return {pipelineRefused(setup.source)};
    return {};
}

QString removeSetup(const QString& path) {
    QFile::remove(path + QStringLiteral(".new"));
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return {};
    if (info.isDir() && !info.isSymLink())
        return QStringLiteral("Cannot remove %1: it is a folder").arg(path);
    QFile file(path);
    if (file.remove())
        return {};
    return QStringLiteral("Cannot remove %1: %2").arg(path, file.errorString());
}

} // namespace setup
