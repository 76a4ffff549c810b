#pragma once
#include <QString>
#include <stdexcept>

namespace platform {

// The one error type the program raises; the error guard shows its message.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

// "Cannot open file %s" with the real path, for every file the program can't open.
inline Error fileOpenError(const QString& path) {
    return Error(QStringLiteral("Cannot open file %1").arg(path));
}

} // namespace platform
