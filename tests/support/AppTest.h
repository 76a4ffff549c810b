#pragma once
#include "app/Unit1.h"
#include "platform/Boxes.h"
#include "support/DataDirTest.h"
#include "support/Pixels.h"

#include <QImage>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace testsupport {

struct RecordedBox {
    platform::BoxKind kind;
    QString title;
    QString text;
};

// Takes the place of the real boxes: records each one and, if asked, does something while it
// is "open" (as a person would, or as a timer tick would arrive).
class BoxRecorder {
public:
    BoxRecorder();
    ~BoxRecorder();
    std::vector<RecordedBox> boxes;
    std::function<void(const RecordedBox&)> whileOpen;
    QStringList texts() const;

private:
    platform::BoxHandler previous_;
};

// Each test gets its own data directory, a recorder for boxes, a fixed clock at 12:00:00 on
// 15-06-2026, the "C" locale, a camera that delivers nothing (an empty folder) and the
// program's state as at start.
class AppTest : public DataDirTest {
protected:
    void SetUp() override;

    // Builds the main window as program start does, creation handler included.
    std::unique_ptr<TForm1> createForm();

    void writeTimetable(const QByteArray& bytes) const { writeFile("tijden.txt", bytes); }
    // Saves a picture as the frame file, as a grab would.
    void writeFrame(const QImage& picture) const;

    BoxRecorder boxes_;
};

// The mean pixel change of the 11 x 11 block at (x0, y0) between two frames, rounded: what
// the block measure must give.
int blockScore(const QImage& now, const QImage& before, int x0, int y0);

} // namespace testsupport
