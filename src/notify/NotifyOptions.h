#pragma once
// The two ways word of each train goes out, as the user chose them (the window's menu,
// setup.ini, the command line): a desktop notification, and a program run for each row.
#include <QObject>
#include <QString>

namespace notify {

class Options : public QObject {
    Q_OBJECT
public:
    bool desktop() const { return desktop_; }
    void setDesktop(bool on);
    // The program run after each row; empty: none.
    QString program() const { return program_; }
    void setProgram(const QString& program);

signals:
    void desktopChanged(bool on);
    void programChanged(const QString& program);

private:
    bool desktop_ = false;
    QString program_;
};

// The options in force, off until set.
Options& options();

} // namespace notify
