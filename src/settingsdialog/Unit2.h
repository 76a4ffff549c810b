#pragma once
#include "platform/SpinEdit.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

// The detection settings dialog: edits the colour ranges and the change threshold. It keeps no
// values of its own; it reads `settings` when shown and writes it on "OK" and "Apply".
// Controls and handlers are public, so the tests drive them by name.
class TForm2 : public QDialog {
public:
    explicit TForm2(QWidget* parent = nullptr);

    QPushButton* Button2;
    QPushButton* Button1;
    QPushButton* Button3;
    QTabWidget* PageControl1;
    QWidget* TabSheet1;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label5;
    platform::SpinEdit* SpinEdit1;
    platform::SpinEdit* SpinEdit2;
    platform::SpinEdit* SpinEdit3;
    platform::SpinEdit* SpinEdit4;
    platform::SpinEdit* SpinEdit5;
    platform::SpinEdit* SpinEdit6;
    QWidget* TabSheet2;
    QLabel* Label6;
    platform::SpinEdit* SpinEdit7;

    // Event handlers.
    void FormShow(QObject* Sender);
    void Button2Click(QObject* Sender);
    void Button1Click(QObject* Sender);
    void Button3Click(QObject* Sender);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildComponents();
    // Converts and stores the fields one by one; a field that isn't a number stops the rest.
    void storeFields();
    // What leaving the field with the focus does, before "OK" or "Apply" reads the fields.
    void finishFieldEdit();
};

// Created hidden at start and never shown; every opening makes a fresh dialog of its own.
extern TForm2* Form2;

// Opens a fresh dialog modally, waits until it closes, then destroys it.
void showsettings();
