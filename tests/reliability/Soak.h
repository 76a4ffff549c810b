#pragma once
#include <QStringList>

namespace soak {

struct Figures {
    long cycles = 0;
    // What passed block 2 in the scene, worked out from the scene itself.
    int trains = 0;
    // Lines the log gained, and rows the passage record gained.
    int logged = 0;
    int recorded = 0;
    // Resident memory growth from the end of the first passage to the end, less what the log's
    // new lines take; 0 where the platform doesn't say.
    long rssGrowthKb = 0;
    // Texts of the boxes that opened; a long run must open none.
    QStringList boxes;
    // Files the data directory held at the end.
    QStringList files;
};

// The program as it starts, in a data directory of its own, watching the demo scene with every
// setting at its default for `cycles` scan cycles on a clock that moves one second per cycle.
// Needs a QApplication; puts the clock, the box handler and the data directory back afterwards.
Figures run(long cycles);

} // namespace soak
