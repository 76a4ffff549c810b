/*
 * Shows modal message boxes through one replaceable handler, looked up again at each call, and
 * tidies how messages end.
 */
#include "platform/Boxes.h"

#include <QApplication>
#include <QMessageBox>

namespace platform {
namespace {

BoxHandler& handler() {
    static BoxHandler h;
    return h;
}

void realBox(BoxKind kind, const QString& title, const QString& text) {
    QMessageBox box(kind == BoxKind::Error ? QMessageBox::Critical : QMessageBox::NoIcon, title,
                    text, QMessageBox::Ok);
    // A message may quote what the user typed; "<b>7</b>" must show as typed, not in bold.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace

void showBox(BoxKind kind, const QString& text) {
    const QString title = QCoreApplication::applicationName();
    if (handler())
        handler()(kind, title, text);
    else
        realBox(kind, title, text);
}

BoxHandler setBoxHandler(BoxHandler h) {
    // The old handler goes back to the caller, who can pass it in again to restore it; an empty
    // one makes showBox use the real box.
    BoxHandler previous = std::move(handler());
    handler() = std::move(h);
    return previous;
}

QString withFullStop(const QString& message) {
    // Compares character codes: "Saved" gets a stop, while "Done." and "Done!" stay as they are.
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

} // namespace platform
