/*
 * Opens real message boxes and checks their title, text, text format and icon for both kinds of
 * box. A box blocks its caller until it is closed, so a timer set beforehand reads it from inside
 * its own event loop and then presses OK.
 */
#include "platform/Boxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

struct Shown {
    QString title;
    QString text;
    Qt::TextFormat format = Qt::AutoText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Shows the real box and reads it while its loop runs, then presses OK.
Shown showAndRead(platform::BoxKind kind, const QString& text) {
    Shown shown;
    // Must be set before showBox, which does not return while the box is open. The captured
    // reference stays valid because the callback runs during that call.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            ADD_FAILURE() << "no box is open";
            return;
        }
        shown.title = box->windowTitle();
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
            shown.text = label->text();
            shown.format = label->textFormat();
        }
        shown.icon = box->icon();
        box->button(QMessageBox::Ok)->click();
    });
    platform::showBox(kind, text);
    return shown;
}

TEST(BoxesTest, EveryBoxShowsItsMessageAsPlainText) {
    // The tags matter: a label left on AutoText would take this for rich text and hide them.
    const QString typed = QStringLiteral("'<b>7</b>' is not a valid integer value.");
    for (const auto kind : {platform::BoxKind::Error, platform::BoxKind::Plain}) {
        SCOPED_TRACE(kind == platform::BoxKind::Error ? "error box" : "plain box");
        const Shown shown = showAndRead(kind, typed);
        EXPECT_EQ(shown.title, QApplication::applicationName());
        EXPECT_EQ(shown.text, typed);
        EXPECT_EQ(shown.format, Qt::PlainText);
        EXPECT_EQ(shown.icon,
                  kind == platform::BoxKind::Error ? QMessageBox::Critical : QMessageBox::NoIcon);
    }
}

} // namespace
