#pragma once
// One panel of a status bar that several parts of a program share for their notices. Each part
// posts and takes down only its own notice, under its own name; the board alone writes to the
// panel, so no part can hide or keep another's text.
#include "platform/StatusBar.h"

#include <QList>
#include <QString>
#include <chrono>
#include <map>
#include <memory>

class QTimer;

namespace platform {

class NoticeBoard {
public:
    NoticeBoard(StatusBar& bar, int panel);
    ~NoticeBoard();
    NoticeBoard(const NoticeBoard&) = delete;
    NoticeBoard& operator=(const NoticeBoard&) = delete;

    // Puts up the sender's notice in place of its earlier one; an empty text takes it down. The
    // panel shows the notice put up last of those still up, and its own text when none is. The
    // same text and tool tip again is no news: the notice keeps its place.
    void post(const QString& sender, const QString& text, const QString& toolTip = QString());
    void clear(const QString& sender) { post(sender, QString()); }
    // The same, for a passing remark: it comes down by itself after lifetime, counted afresh
    // from its latest post. Any other post of the sender's ends that count.
    void post(const QString& sender, const QString& text, const QString& toolTip,
              std::chrono::milliseconds lifetime);

    // The sender's notice; empty when it has none up.
    QString notice(const QString& sender) const;
    // The sender whose notice the panel shows; empty when it shows its own text.
    QString shownSender() const;

private:
    struct Notice {
        QString sender;
        QString text;
        QString toolTip;
    };
    void show();

    StatusBar& bar_;
    int panel_;
    QList<Notice> up_; // in the order they were put up, the latest last
    std::map<QString, std::unique_ptr<QTimer>> expiries_;
};

} // namespace platform
