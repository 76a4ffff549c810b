#include "support/PassageTest.h"

#include "support/CsvRows.h"

#include <QPainter>

namespace testsupport {

QImage PassageTest::emptyScene(QSize size) {
    QImage scene(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            scene.setPixel(x, y, qRgb(x * 255 / size.width(), y * 255 / size.height(), 90));
    return scene;
}

namespace {
QImage withTrain(QImage scene, int right) {
    QPainter painter(&scene);
    painter.fillRect(QRect(QPoint(90, 95), QPoint(right, 165)), QColor(235, 200, 40));
    return scene;
}
} // namespace

// Blocks 1 and 2 lie at (100, 125) and (140, 110), 11 pixels square.
QImage PassageTest::frontInBlock1(QSize size) {
    return withTrain(emptyScene(size), 125);
}
QImage PassageTest::trainInBothBlocks(QSize size) {
    return withTrain(emptyScene(size), 170);
}

std::unique_ptr<TForm1> PassageTest::watchingForm() {
    auto form = createForm();
    // Only the test ticks: a timer of the window firing in an event loop the test runs would
    // add a tick of its own on a slow machine.
    form->Timer1->stop();
    form->Timer2->stop();
    form->CheckBox3->setChecked(true);
    tick(*form, emptyScene());
    form->CheckBox3->setChecked(false);
    form->CheckBox3->setChecked(true);
    return form;
}

void PassageTest::tick(TForm1& form, const QImage& frame) {
    clock_.advance(1);
    form.clockTick();
    writeFrame(frame);
    form.scanTick();
}

void PassageTest::drivePassage(TForm1& form, QSize size) {
    tick(form, frontInBlock1(size));
    tick(form, trainInBothBlocks(size));
    tick(form, emptyScene(size));
}

QList<QStringList> PassageTest::recordRows() const {
    const CsvRows csv = readCsv(readFile(QStringLiteral("passages.csv")));
    EXPECT_TRUE(csv.error.isEmpty()) << csv.error.toStdString();
    return csv.rows;
}

} // namespace testsupport
