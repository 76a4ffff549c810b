/*
 * Keeps the notices of several senders in posting order and shows the latest on one status bar
 * panel. The timed post and clear both go through the untimed post, which stops the sender's timer
 * before it touches the list.
 */
#include "platform/NoticeBoard.h"

#include <QTimer>

namespace platform {

NoticeBoard::NoticeBoard(StatusBar& bar, int panel) : bar_(bar), panel_(panel) {}

// Defined here, where QTimer is a complete type, as the unique_ptr members need for deletion.
NoticeBoard::~NoticeBoard() = default;

void NoticeBoard::post(const QString& sender, const QString& text, const QString& toolTip,
                       std::chrono::milliseconds lifetime) {
    post(sender, text, toolTip);
    if (text.isEmpty())
        return;
    std::unique_ptr<QTimer>& expiry = expiries_[sender];
    if (!expiry) {
        expiry = std::make_unique<QTimer>();
        expiry->setSingleShot(true);
        // The board owns the timer, so this stays valid whenever it fires. Clearing only stops the
        // timer, which is never deleted inside its own signal.
        QObject::connect(expiry.get(), &QTimer::timeout, expiry.get(),
                         [this, sender] { clear(sender); });
    }
    expiry->start(lifetime);
}

void NoticeBoard::post(const QString& sender, const QString& text, const QString& toolTip) {
    // Comes before the check for an unchanged notice, so posting the same text without a lifetime
    // makes a passing remark stay.
    if (const auto expiry = expiries_.find(sender); expiry != expiries_.end())
        expiry->second->stop();
    for (qsizetype i = 0; i < up_.size(); ++i) {
        if (up_[i].sender != sender)
            continue;
        if (up_[i].text == text && up_[i].toolTip == toolTip)
            return;
        up_.removeAt(i);
        break;
    }
    if (!text.isEmpty())
        up_.append({sender, text, toolTip});
    show();
}

QString NoticeBoard::notice(const QString& sender) const {
    for (const Notice& n : up_)
        if (n.sender == sender)
            return n.text;
    return {};
}

QString NoticeBoard::shownSender() const {
    return up_.isEmpty() ? QString() : up_.last().sender;
}

void NoticeBoard::show() {
    if (up_.isEmpty())
        bar_.clearNotice(panel_);
    else
        bar_.showNotice(panel_, up_.last().text, up_.last().toolTip);
}

} // namespace platform
