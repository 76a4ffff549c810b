#pragma once
// The GStreamer messages alive at a moment, by type, as GStreamer's tracing hooks see them made
// and freed: a message kept anywhere (a bus, a bin, a list of our own) is counted.
#include <QString>
#include <QtGlobal>
#include <map>
#include <string>

namespace capturetest {

class LiveMessages {
public:
    // Counting starts at the first one made; GStreamer must have started.
    LiveMessages();
    // Those alive now, by type name ("buffering", "state-changed").
    std::map<QString, int> byType() const;
    int total() const;
    // How many have been made since counting began, alive or not.
    quint64 made() const;
    static std::string described(const std::map<QString, int>& byType);
};

} // namespace capturetest
