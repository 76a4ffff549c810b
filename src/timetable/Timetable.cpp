// The timetable: reading the file into the list and the table, and choosing the expected train.
#include "timetable/Timetable.h"

#include "app/Unit1.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"
#include "platform/TimeFormat.h"

#include <algorithm>

std::vector<Ttime> tijden(timetable::TableSize);
int32_t nexttrain = 0;

namespace timetable {
namespace {
constexpr int BytesRole = Qt::UserRole;
} // namespace

void resetState() {
    tijden.assign(TableSize, Ttime{});
    nexttrain = 0;
}

QByteArray itemBytes(const QListWidget& list, int row) {
    return list.item(row)->data(BytesRole).toByteArray();
}

bool later(QByteArrayView text, QByteArrayView than) {
    return std::lexicographical_compare(than.begin(), than.end(), text.begin(), text.end(),
                                        [](char a, char b) { return uchar(a) < uchar(b); });
}

QString trainLabel(const QByteArray& tijd) {
    return QStringLiteral("Trein van ") + platform::displayText(tijd);
}

} // namespace timetable

void TForm1::loadTimetable() {
    // Read in full before the list is cleared: a file that can't be read leaves it as it was.
    const QList<QByteArray> lines =
        platform::readTextLines(platform::realPath(QString::fromLatin1(timetable::TimetableFile)));
    ListBox1->clear();
    for (const QByteArray& line : lines) {
        auto* item = new QListWidgetItem(platform::displayText(line));
        item->setData(timetable::BytesRole, line);
        ListBox1->addItem(item);
    }
    emit timetableRead(lines);
}

void TForm1::chooseExpectedTrain() {
    const int n = ListBox1->count();
    // Room for every line, so that any of them can become the expected train.
    if (tijden.size() < size_t(n))
        tijden.resize(size_t(n));
    bool chosen = false;
    for (int i = 0; i < n; ++i) {
        Ttime& entry = tijden[size_t(i)];
        entry.tijd = timetable::itemBytes(*ListBox1, i);
        entry.nr = i + 1;
        const QByteArray now = platform::formatDateTime(u"hh:nn").toUtf8();
        if (!chosen && timetable::later(entry.tijd, now)) {
            Edit5->setText(timetable::trainLabel(entry.tijd));
            nexttrain = entry.nr;
            chosen = true;
        }
    }
}
