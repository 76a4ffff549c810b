/*
 * Runs the tests under one QApplication, on the offscreen platform unless QT_QPA_PLATFORM already
 * names another, so no display is needed.
 */
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen"
                                                                     : qgetenv("QT_QPA_PLATFORM"));
    ::testing::InitGoogleTest(&argc, argv);
    // Qt sees only the program's name, not the other arguments.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QApplication::setApplicationName(QStringLiteral("spoorwacht"));
    return RUN_ALL_TESTS();
}
