#pragma once
// A program started for the user (a script, say) may start programs of its own. Started in a
// process group of its own, all of them end together when it is stopped; where the system has
// no process groups, only the program itself is stopped.
#include <QProcess>

namespace platform {

// Before start: the program leads a process group of its own.
void startInOwnGroup(QProcess& process);
// Kills the program and everything it started that is still in its group.
void killGroup(QProcess& process);

} // namespace platform
