/*
 * Turns a row into the variables and the JSON text given to the program run for it. Both forms
 * start from fieldsOf, so they carry the same label and the same picture paths. Fields and names
 * are matched by column number alone, so both lists must keep the order of record::Column.
 */
#include "notify/HookEnvironment.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>

namespace notify {
namespace {

const QString Prefix = QStringLiteral("SPOORWACHT_");

// The file's fields, but the label as given: the file puts an apostrophe before one that a
// spreadsheet would calculate, which is no part of the train's name; the pictures as absolute
// paths.
QStringList fieldsOf(const record::PassageRow& row, const QString& dataDir) {
    QStringList fields = record::rowFields(row);
    fields[record::TrainColumn] = row.train;
    // An empty path stays empty; resolved against the data directory it would become that
    // directory's own path.
    if (!row.picture.isEmpty())
        fields[record::PictureColumn] =
            QDir::cleanPath(QDir(dataDir).absoluteFilePath(row.picture));
    if (!row.trainPicture.isEmpty())
        fields[record::TrainPictureColumn] =
            QDir::cleanPath(QDir(dataDir).absoluteFilePath(row.trainPicture));
    return fields;
}

// A column missing from this list reaches the JSON as a string, even if its text is a number.
bool isNumberColumn(int column) {
    return column == record::DelayColumn || column == record::Block2Column ||
           column == record::SeenColumn || column == record::SpeedColumn ||
           column == record::LengthColumn;
}

} // namespace

QString variableName(record::Column column) {
    return Prefix + record::columnNames().at(column).toUpper();
}

QProcessEnvironment hookEnvironment(const record::PassageRow& row, const QString& dataDir,
                                    const QProcessEnvironment& base) {
    QProcessEnvironment env = base;
    // Has to come before the inserts below, whose names carry the same prefix. The keys are taken
    // from base, so removing from env does not disturb the loop.
    for (const QString& key : base.keys())
        if (key.startsWith(Prefix))
            env.remove(key);
    const QStringList fields = fieldsOf(row, dataDir);
    for (int column = 0; column < record::ColumnCount; ++column)
        env.insert(variableName(record::Column(column)), fields[column]);
    env.insert(Prefix + QStringLiteral("DATA_DIR"), QDir(dataDir).absolutePath());
    env.insert(Prefix + QStringLiteral("JSON"), QString::fromUtf8(rowJson(row, dataDir)));
    return env;
}

QByteArray rowJson(const record::PassageRow& row, const QString& dataDir) {
    const QStringList fields = fieldsOf(row, dataDir);
    const QStringList names = record::columnNames();
    QJsonObject object;
    for (int column = 0; column < record::ColumnCount; ++column) {
        const QString& field = fields[column];
        if (field.isEmpty())
            object.insert(names[column], QJsonValue::Null);
        else if (isNumberColumn(column))
            object.insert(names[column], field.toDouble());
        else
            object.insert(names[column], field);
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace notify
