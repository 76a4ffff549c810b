/*
 * Holds the two choices in one shared object and signals a change only when the new value differs
 * from the old.
 */
#include "notify/NotifyOptions.h"

namespace notify {

void Options::setDesktop(bool on) {
    if (on == desktop_)
        return;
    desktop_ = on;
    emit desktopChanged(on);
}

void Options::setProgram(const QString& program) {
    if (program == program_)
        return;
    program_ = program;
    emit programChanged(program);
}

Options& options() {
    static Options inForce;
    return inForce;
}

} // namespace notify
