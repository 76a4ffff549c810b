#pragma once
// Scripted trains for the tests of the passage record and the score graph: frames written to the
// frame file before each scan tick, one second of the clock per tick.
#include "support/AppTest.h"

namespace testsupport {

class PassageTest : public AppTest {
protected:
    // The scene without a train, a train whose front covers block 1 (it arms block 2), and one
    // that covers both blocks. Detail everywhere, and narrower than the reference patches'
    // column (x 325), as the demo camera's frames are.
    static QImage emptyScene(QSize size = {320, 240});
    static QImage frontInBlock1(QSize size = {320, 240});
    static QImage trainInBothBlocks(QSize size = {320, 240});

    // Builds the window with its timers stopped, ticks "scan" and watches the empty scene: one
    // tick, then scan off and on, so reference patch 1 holds the scene and block 2 is not armed.
    std::unique_ptr<TForm1> watchingForm();
    // One second of the clock, the clock tick, the frame, the scan tick.
    void tick(TForm1& form, const QImage& frame);
    // Front in block 1 (arms), train in block 2, empty scene (the passage): three ticks.
    void drivePassage(TForm1& form, QSize size = {320, 240});
    // The record's rows, header first; fails the test when the file is not whole rows.
    QList<QStringList> recordRows() const;
};

} // namespace testsupport
