#pragma once
// What the passage record and the score graph learn from the detector and the arrival log. The
// detector calls these where it acts; they never raise and never open a box.
#include <QDateTime>
#include <QString>

class TForm1;

namespace observers {

// Builds the passage keeper and the score history of the window, and the "view" menu with
// "scores", which opens the score graph.
void attach(TForm1& form);

// A block measure has shown its score (settings.score) in Edit4.
void measured(TForm1& form, int block);
// Block 2 was armed by the block-1 measure.
void armed(TForm1& form);
// The arrival log wrote the line of a passage with this label at this moment.
void passage(TForm1& form, const QString& label, const QDateTime& at);

// Opens the score graph (the menu's "scores").
void showScores(TForm1& form);

} // namespace observers
