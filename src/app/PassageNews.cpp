/*
 * Connects the passage record to the desktop notifications and the user's program, and their
 * notices to the notice board. The shared options hold both switches: the menu item writes to
 * them, and their change signals set the two receivers and the item's tick.
 */
#include "app/PassageNews.h"

#include "app/Wiring.h"
#include "notify/NotifyOptions.h"
#include "notify/PassageHook.h"
#include "notify/PassageNotifications.h"
#include "platform/FormBuilding.h"
#include "platform/NoticeBoard.h"
#include "record/PassageKeeper.h"
#include "setup/SetupMenu.h"

PassageNews wirePassageNews(Wiring& wiring) {
    notify::Options& options = notify::options();
    // The item stays null until it is made for the setup menu below; wiring owns both receivers.
    PassageNews news{new notify::PassageNotifications(notify::desktopNotifier, &wiring),
                     new notify::PassageHook(&wiring), nullptr};
    platform::NoticeBoard& notices = wiring.notices();

    QObject::connect(&wiring.keeper(), &record::PassageKeeper::rowKept, news.notifications,
                     &notify::PassageNotifications::rowKept);
    QObject::connect(&wiring.keeper(), &record::PassageKeeper::rowKept, news.hook,
                     &notify::PassageHook::rowKept);
    QObject::connect(news.notifications, &notify::PassageNotifications::notice, &wiring,
                     [&notices](const QString& text, const QString& tip) {
                         notices.post(PassageNews::NotificationsNotice, text, tip);
                     });
    QObject::connect(news.hook, &notify::PassageHook::notice, &wiring,
                     [&notices](const QString& text, const QString& tip) {
                         notices.post(PassageNews::HookNotice, text, tip);
                     });

    // Under "steady detection", the other switch of how spoorwacht watches.
    setup::SetupMenu& menu = wiring.setupMenu();
    news.notifyItem = new QAction(QStringLiteral("notifications"), &menu);
    news.notifyItem->setObjectName(QStringLiteral("notifications1"));
    news.notifyItem->setCheckable(true);
    // insertAction places an item before the given action, hence the + 1. With steadyItem last,
    // say index 4 of 5, value(5) is null and the item is appended.
    menu.insertAction(menu.actions().value(menu.actions().indexOf(menu.steadyItem) + 1),
                      news.notifyItem);
    platform::onEvent(news.notifyItem, &QAction::toggled, &wiring, [item = news.notifyItem] {
        notify::options().setDesktop(item->isChecked());
    });

    // However they were set: the menu, setup.ini, the command line.
    const auto desktop = [news](bool on) {
        news.notifications->setEnabled(on);
        // This may fire toggled, which writes the same value back to the options; the round ends
        // there, since an unchanged tick emits nothing.
        news.notifyItem->setChecked(on);
    };
    QObject::connect(&options, &notify::Options::desktopChanged, news.notifications, desktop);
    QObject::connect(&options, &notify::Options::programChanged, news.hook,
                     &notify::PassageHook::setProgram);
    // The signals tell only of later changes, so what the options already hold is applied once
    // here.
    desktop(options.desktop());
    news.hook->setProgram(options.program());
    return news;
}
