#include "support/AppTest.h"

#include "detect/DetectionState.h"
#include "platform/SpinEdit.h"
#include "settingsdialog/Unit2.h"

#include <QAccessible>
#include <QApplication>
#include <QPointer>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <array>

using namespace testsupport;

namespace {

class SettingsDialogTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        previousBeep_ = platform::SpinEdit::setBeepHandler([this] { ++beeps; });
        detect::assignDefaults();
    }
    void TearDown() override {
        platform::SpinEdit::setBeepHandler(std::move(previousBeep_));
        AppTest::TearDown();
    }

    // A dialog shown as the user sees it, in the active window, without a modal loop.
    std::unique_ptr<TForm2> showDialog() {
        auto dialog = std::make_unique<TForm2>();
        dialog->show();
        QApplication::setActiveWindow(dialog.get());
        EXPECT_TRUE(dialog->isActiveWindow());
        return dialog;
    }

    // Clicks into a field on its page and types over its text.
    static void typeInto(TForm2& dialog, platform::SpinEdit* field, const QString& keys) {
        dialog.PageControl1->setCurrentWidget(field->parentWidget());
        QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(10, field->height() / 2));
        EXPECT_TRUE(field->hasFocus());
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, keys);
    }

    // Runs act on the dialog that open() brings up, inside its modal loop; closes the dialog
    // afterwards if act left it open, unless told to leave that to something else. Returns the
    // dialog, which must be gone by then.
    QPointer<TForm2> whileOpen(const std::function<void()>& open,
                               const std::function<void(TForm2&)>& act, bool closeAfter = true) {
        QPointer<TForm2> seen;
        QTimer::singleShot(0, [&] {
            auto* dialog = dynamic_cast<TForm2*>(QApplication::activeModalWidget());
            if (!dialog) {
                ADD_FAILURE() << "no settings dialog is open";
                if (QWidget* other = QApplication::activeModalWidget())
                    other->close();
                return;
            }
            seen = dialog;
            QApplication::setActiveWindow(dialog);
            act(*dialog);
            if (closeAfter && dialog->isVisible())
                dialog->close();
        });
        open();
        EXPECT_TRUE(seen.isNull()) << "the dialog outlived its closing";
        return seen;
    }

    static std::array<platform::SpinEdit*, 7> fields(TForm2& d) {
        return {d.SpinEdit1, d.SpinEdit2, d.SpinEdit3, d.SpinEdit4,
                d.SpinEdit5, d.SpinEdit6, d.SpinEdit7};
    }
    // The seven settings the dialog edits, in field order.
    static std::array<int32_t, 7> edited() {
        return {settings.redmin,  settings.redmax,  settings.greenmin, settings.greenmax,
                settings.bluemin, settings.bluemax, settings.trainby};
    }
    static constexpr std::array<int32_t, 7> Defaults{220, 256, 180, 250, 0, 120, 12};

    int beeps = 0;

private:
    platform::SpinEdit::BeepHandler previousBeep_;
};

TEST_F(SettingsDialogTest, LayoutAsDesigned) {
    TForm2 d;
    EXPECT_EQ(d.windowTitle(), "Form2");
    EXPECT_EQ(d.pos(), QPoint(312, 214));
    // The client area that the designed outer size of 353 x 286 leaves inside a standard frame:
    // 8 pixels right of the page control as left of it, 10 below the buttons.
    EXPECT_EQ(d.size(), QSize(345, 259));
    EXPECT_EQ(d.font().family(), "MS Sans Serif");
    EXPECT_EQ(d.font().pixelSize(), 11);

    struct Placed {
        const char* name;
        QWidget* widget;
        QWidget* parent;
        QRect geometry;
        QString caption;
    };
    const Placed placed[] = {
        {"Button2", d.Button2, &d, {64, 224, 75, 25}, "OK"},
        {"Button1", d.Button1, &d, {160, 224, 75, 25}, "Cancel"},
        {"Button3", d.Button3, &d, {256, 224, 75, 25}, "Apply"},
        {"PageControl1", d.PageControl1, &d, {8, 8, 329, 209}, {}},
        {"Label1", d.Label1, d.TabSheet1, {24, 8, 25, 20}, "Min"},
        {"Label2", d.Label2, d.TabSheet1, {240, 8, 29, 20}, "Max"},
        {"Label3", d.Label3, d.TabSheet1, {136, 56, 26, 13}, "Rood"},
        {"Label4", d.Label4, d.TabSheet1, {136, 96, 29, 13}, "Groen"},
        {"Label5", d.Label5, d.TabSheet1, {136, 136, 29, 13}, "Blauw"},
        {"SpinEdit1", d.SpinEdit1, d.TabSheet1, {16, 48, 81, 22}, {}},
        {"SpinEdit2", d.SpinEdit2, d.TabSheet1, {200, 48, 81, 22}, {}},
        {"SpinEdit3", d.SpinEdit3, d.TabSheet1, {16, 88, 81, 22}, {}},
        {"SpinEdit4", d.SpinEdit4, d.TabSheet1, {200, 88, 81, 22}, {}},
        {"SpinEdit5", d.SpinEdit5, d.TabSheet1, {16, 128, 81, 22}, {}},
        {"SpinEdit6", d.SpinEdit6, d.TabSheet1, {200, 128, 81, 22}, {}},
        {"Label6", d.Label6, d.TabSheet2, {96, 32, 34, 13}, "train by"},
        {"SpinEdit7", d.SpinEdit7, d.TabSheet2, {176, 24, 121, 22}, {}},
    };
    for (const Placed& p : placed) {
        SCOPED_TRACE(p.name);
        ASSERT_NE(p.widget, nullptr);
        EXPECT_EQ(p.widget->parentWidget(), p.parent);
        EXPECT_EQ(p.widget->geometry(), p.geometry);
        if (auto* button = qobject_cast<QPushButton*>(p.widget)) {
            EXPECT_EQ(button->text(), p.caption);
        }
        if (auto* label = qobject_cast<QLabel*>(p.widget)) {
            EXPECT_EQ(label->text(), p.caption);
            const bool large = label == d.Label1 || label == d.Label2;
            EXPECT_EQ(label->font().pixelSize(), large ? 16 : 11);
            EXPECT_EQ(label->font().family(), "MS Sans Serif");
        }
    }

    ASSERT_EQ(d.PageControl1->count(), 2);
    EXPECT_EQ(d.PageControl1->widget(0), d.TabSheet1);
    EXPECT_EQ(d.PageControl1->tabText(0), "geel");
    EXPECT_EQ(d.PageControl1->widget(1), d.TabSheet2);
    EXPECT_EQ(d.PageControl1->tabText(1), "change");
    EXPECT_EQ(d.PageControl1->currentWidget(), d.TabSheet2);

    const auto all = fields(d);
    for (size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(all[i]->MinValue(), 0);
        EXPECT_EQ(all[i]->MaxValue(), i < 6 ? 256 : 100);
    }
}

TEST_F(SettingsDialogTest, TabGoesThroughButtonsPagesAndTheShownPageFields) {
    auto d = showDialog();
    const QList<QWidget*> changePage{d->Button2,      d->Button1,   d->Button3,
                                     d->PageControl1, d->SpinEdit7, d->Button2};
    const QList<QWidget*> geelPage{d->Button2,   d->Button1,   d->Button3,   d->PageControl1,
                                   d->SpinEdit1, d->SpinEdit2, d->SpinEdit3, d->SpinEdit4,
                                   d->SpinEdit5, d->SpinEdit6, d->Button2};
    for (const auto& [page, expected] :
         {std::pair{d->TabSheet2, changePage}, std::pair{d->TabSheet1, geelPage}}) {
        d->PageControl1->setCurrentWidget(page);
        d->Button2->setFocus(Qt::OtherFocusReason);
        QList<QWidget*> seen{QApplication::focusWidget()};
        for (qsizetype i = 1; i < expected.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* focus = QApplication::focusWidget();
            // The page control takes the focus on its tab bar.
            seen << (focus && focus->parentWidget() == d->PageControl1 ? d->PageControl1 : focus);
        }
        EXPECT_EQ(seen, expected);
    }
}

TEST_F(SettingsDialogTest, OpensOnChangeShowingTheCurrentSettings) {
    struct Case {
        Tsettings values;
        QStringList shown;
    };
    const Case cases[] = {
        {{220, 256, 180, 250, 0, 120, 0, 12}, {"220", "256", "180", "250", "0", "120", "12"}},
        {{1, 2, 3, 4, 5, 6, 77, 7}, {"1", "2", "3", "4", "5", "6", "7"}},
        {{200, 100, 0, 0, 0, 0, 0, 0}, {"200", "100", "0", "0", "0", "0", "0"}},
    };
    for (const Case& c : cases) {
        settings = c.values;
        whileOpen(showsettings, [&](TForm2& d) {
            EXPECT_EQ(d.PageControl1->currentWidget(), d.TabSheet2);
            QStringList shown;
            for (auto* field : fields(d))
                shown << field->text();
            EXPECT_EQ(shown, c.shown);
        });
        EXPECT_EQ(settings.score, c.values.score);
    }
}

TEST_F(SettingsDialogTest, TypedNumberOutsideTheBoundsStoresTheNearestBound) {
    struct Case {
        int field; // 0 to 6
        QString typed;
        bool ok;    // "OK", else "Apply"
        bool mouse; // a mouse click moves the focus; click() leaves it in the field
        int32_t stored;
    };
    const Case cases[] = {
        {0, "300", true, true, 256},   {0, "300", true, false, 256}, {6, "150", false, true, 100},
        {6, "150", false, false, 100}, {4, "-5", false, true, 0},    {3, "77", true, true, 77},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(("field " + QString::number(c.field + 1) + " typed " + c.typed).toStdString());
        detect::assignDefaults();
        auto d = showDialog();
        auto* field = fields(*d)[size_t(c.field)];
        typeInto(*d, field, c.typed);
        ASSERT_EQ(field->text(), c.typed); // not bounded while typing
        QPushButton* button = c.ok ? d->Button2 : d->Button3;
        if (c.mouse)
            QTest::mouseClick(button, Qt::LeftButton);
        else
            button->click();

        auto expected = Defaults;
        expected[size_t(c.field)] = c.stored;
        EXPECT_EQ(edited(), expected);
        EXPECT_EQ(field->text(), QString::number(c.stored));
        EXPECT_EQ(d->isVisible(), !c.ok);
        EXPECT_TRUE(boxes_.boxes.empty());
    }
}

TEST_F(SettingsDialogTest, FieldThatIsNotANumberStopsTheRestAndKeepsTheDialogOpen) {
    struct Case {
        int field;
        QString text;
        bool ok;
    };
    const Case cases[] = {
        {2, "", true},    {0, "-", true},    {6, "+", true}, {3, "1.5", true},
        {5, "12 ", true}, {1, "abc", false}, {6, "", false},
    };
    const std::array<int32_t, 7> typed{11, 12, 13, 14, 15, 16, 17};
    for (const Case& c : cases) {
        SCOPED_TRACE(
            ("field " + QString::number(c.field + 1) + " \"" + c.text + "\"").toStdString());
        detect::assignDefaults();
        boxes_.boxes.clear();
        auto d = showDialog();
        const auto all = fields(*d);
        for (size_t i = 0; i < all.size(); ++i)
            all[i]->setText(QString::number(typed[i]));
        all[size_t(c.field)]->setText(c.text);

        (c.ok ? d->Button2 : d->Button3)->click();

        auto expected = Defaults;
        for (size_t i = 0; i < size_t(c.field); ++i)
            expected[i] = typed[i];
        EXPECT_EQ(edited(), expected);
        ASSERT_EQ(boxes_.boxes.size(), 1u);
        EXPECT_EQ(boxes_.boxes[0].kind, platform::BoxKind::Error);
        EXPECT_EQ(boxes_.boxes[0].title, "spoorwacht");
        EXPECT_EQ(boxes_.boxes[0].text, "'" + c.text + "' is not a valid integer value.");
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(all[size_t(c.field)]->text(), c.text);
    }
}

TEST_F(SettingsDialogTest, FailedOkLeavesTheModalDialogOpenForMending) {
    whileOpen(showsettings, [&](TForm2& d) {
        d.SpinEdit1->setText("1");
        d.SpinEdit2->setText("2");
        d.SpinEdit3->setText("");
        d.SpinEdit4->setText("4");
        d.Button2->click();
        EXPECT_EQ(boxes_.texts(), QStringList{"'' is not a valid integer value."});
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(QApplication::activeModalWidget(), &d);
        EXPECT_EQ(edited(), (std::array<int32_t, 7>{1, 2, 180, 250, 0, 120, 12}));

        d.SpinEdit3->setText("3");
        d.Button2->click();
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_EQ(edited(), (std::array<int32_t, 7>{1, 2, 3, 4, 0, 120, 12}));
    EXPECT_EQ(boxes_.boxes.size(), 1u);
}

TEST_F(SettingsDialogTest, MinimumAboveItsMaximumIsStored) {
    auto d = showDialog();
    d->SpinEdit1->setText("200");
    d->SpinEdit2->setText("100");
    d->Button3->click();
    EXPECT_EQ(settings.redmin, 200);
    EXPECT_EQ(settings.redmax, 100);
    EXPECT_TRUE(boxes_.boxes.empty());
}

TEST_F(SettingsDialogTest, CancelAndTheCloseBoxStoreNothingButKeepWhatWasApplied) {
    struct Case {
        const char* name;
        bool applyFirst;
        bool cancel; // else the close box
    };
    const Case cases[] = {
        {"cancel", false, true},
        {"close box", false, false},
        {"apply, then cancel", true, true},
        {"apply, then close box", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        detect::assignDefaults();
        whileOpen(showsettings, [&](TForm2& d) {
            if (c.applyFirst) {
                d.SpinEdit1->setText("5");
                d.SpinEdit7->setText("50");
                d.Button3->click();
            }
            d.SpinEdit1->setText("6");
            d.SpinEdit7->setText("60");
            if (c.cancel)
                d.Button1->click();
            else
                d.close();
            EXPECT_FALSE(d.isVisible());
        });
        auto expected = Defaults;
        if (c.applyFirst) {
            expected[0] = 5;
            expected[6] = 50;
        }
        EXPECT_EQ(edited(), expected);
    }
}

TEST_F(SettingsDialogTest, EnterInAFieldNeitherStoresNorCloses) {
    auto d = showDialog();
    typeInto(*d, d->SpinEdit7, "5");
    QTest::keyClick(d->SpinEdit7, Qt::Key_Return);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(settings.trainby, 12);
    EXPECT_EQ(d->SpinEdit7->text(), "5");
    EXPECT_EQ(beeps, 1);
}

// The dialog has no default button: Enter presses only a button that has the focus.
TEST_F(SettingsDialogTest, EnterOnThePageTabsNeitherStoresNorCloses) {
    enum class On { Tabs, Ok, Cancel, Apply };
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        On on;
        bool stored;
        bool open;
    };
    const Case cases[] = {
        {"Return on the tabs", Qt::Key_Return, {}, On::Tabs, false, true},
        {"keypad Enter on the tabs", Qt::Key_Enter, Qt::KeypadModifier, On::Tabs, false, true},
        {"Return on Cancel", Qt::Key_Return, {}, On::Cancel, false, false},
        {"Return on Apply", Qt::Key_Return, {}, On::Apply, true, true},
        {"Return on OK", Qt::Key_Return, {}, On::Ok, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        detect::assignDefaults();
        auto d = showDialog();
        d->SpinEdit7->setText("50");
        QWidget* const focus[] = {d->PageControl1->tabBar(), d->Button2, d->Button1, d->Button3};
        QWidget* target = focus[int(c.on)];
        target->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(target->hasFocus());
        QTest::keyClick(target, c.key, c.modifiers);
        EXPECT_EQ(settings.trainby, c.stored ? 50 : 12);
        EXPECT_EQ(d->isVisible(), c.open);
    }
    EXPECT_TRUE(boxes_.boxes.empty());
}

// A clicked page tab has the focus, so Enter after the click presses no button.
TEST_F(SettingsDialogTest, EnterAfterClickingAPageTabNeitherStoresNorCloses) {
    for (int page : {0, 1}) {
        SCOPED_TRACE(page);
        auto d = showDialog();
        d->SpinEdit7->setText("50");
        QTabBar* tabs = d->PageControl1->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(page).center());
        EXPECT_EQ(d->PageControl1->currentIndex(), page);
        EXPECT_TRUE(tabs->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(settings.trainby, 12);
        EXPECT_TRUE(d->isVisible());
    }
    EXPECT_TRUE(boxes_.boxes.empty());
}

TEST_F(SettingsDialogTest, ScreenReadersSeeEachFieldByItsLabels) {
    TForm2 d;
    settings.trainby = 33;
    d.FormShow(&d);
    struct Named {
        platform::SpinEdit* field;
        const char* name;
    };
    for (const Named& n : {Named{d.SpinEdit1, "Rood Min"}, Named{d.SpinEdit2, "Rood Max"},
                           Named{d.SpinEdit3, "Groen Min"}, Named{d.SpinEdit4, "Groen Max"},
                           Named{d.SpinEdit5, "Blauw Min"}, Named{d.SpinEdit6, "Blauw Max"},
                           Named{d.SpinEdit7, "train by"}}) {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(n.field);
        ASSERT_NE(iface, nullptr);
        EXPECT_EQ(iface->text(QAccessible::Name), n.name);
    }
    EXPECT_EQ(QAccessible::queryAccessibleInterface(d.SpinEdit7)->valueInterface()->currentValue(),
              33);
}

// The scan cycle goes on while the dialog is open and reads what "Apply" stored.
TEST_F(SettingsDialogTest, ScanTickInsideTheOpenDialogUsesTheAppliedThreshold) {
    auto form = createForm();
    boxes_.boxes.clear();
    form->Timer2->stop();
    form->CheckBox3->setChecked(true);
    ASSERT_TRUE(form->RadioButton2->isChecked());

    // A black frame becomes block 1's reference, with a threshold nothing can exceed.
    writeFrame(solidPicture(320, 240, bgr(0, 0, 0)));
    settings.trainby = 100;
    form->scanTick();
    ASSERT_FALSE(form->CheckBox2->isChecked());

    // A white frame changes block 1 by 100%, which arms block 2 at the default threshold.
    settings.trainby = 12;
    writeFrame(solidPicture(320, 240, bgr(255, 255, 255)));

    bool tickedInside = false;
    int32_t scoreSeen = -1;
    bool armedSeen = true;
    QPointer<TForm2> dialog;
    QObject::connect(form->Timer2, &QTimer::timeout, form.get(), [&] {
        // Runs after the window's own scan handler for the same timeout.
        form->Timer2->stop();
        tickedInside = dialog && QApplication::activeModalWidget() == dialog;
        scoreSeen = settings.score;
        armedSeen = form->CheckBox2->isChecked();
        if (dialog)
            dialog->close();
    });

    whileOpen([&] { form->filter1->trigger(); },
              [&](TForm2& d) {
                  dialog = &d;
                  d.SpinEdit7->setText("100");
                  d.Button3->click();
                  EXPECT_EQ(settings.trainby, 100);
                  // Started here, the next tick can only come inside the modal loop; it closes
                  // the dialog.
                  form->Timer2->start(0);
              },
              false);

    EXPECT_TRUE(tickedInside);
    EXPECT_EQ(scoreSeen, 100);
    EXPECT_FALSE(armedSeen);
    EXPECT_TRUE(boxes_.boxes.empty()) << boxes_.texts().join('\n').toStdString();
}

TEST_F(SettingsDialogTest, FilterOpensAFreshDialogEachTimeAndNeverTheHiddenForm) {
    auto form = createForm();
    Form2 = new TForm2(); // as program start makes it
    struct Opening {
        QPointer<TForm2> dialog;
        bool fresh = false;
        bool onChange = false;
    };
    std::array<Opening, 2> openings;
    for (Opening& o : openings) {
        o.dialog = whileOpen([&] { form->filter1->trigger(); },
                             [&](TForm2& d) {
                                 EXPECT_NE(&d, Form2);
                                 EXPECT_FALSE(Form2->isVisible());
                                 o.fresh = !d.property("seen").isValid();
                                 o.onChange = d.PageControl1->currentWidget() == d.TabSheet2;
                                 // Marks this instance and leaves it on the other page.
                                 d.setProperty("seen", true);
                                 d.PageControl1->setCurrentWidget(d.TabSheet1);
                             });
    }
    for (const Opening& o : openings) {
        EXPECT_TRUE(o.fresh);
        EXPECT_TRUE(o.onChange);
        EXPECT_TRUE(o.dialog.isNull());
    }
    EXPECT_FALSE(Form2->isVisible());
    delete Form2;
    Form2 = nullptr;
}

} // namespace
