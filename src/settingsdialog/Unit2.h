#pragma once
#include <QDialog>

// The detection settings dialog: edits the colour ranges and the change threshold.
class TForm2 : public QDialog {
public:
    explicit TForm2(QWidget* parent = nullptr);
};

// Created hidden at start and never shown; every opening makes a fresh dialog of its own.
extern TForm2* Form2;

// Opens a fresh dialog modally, waits until it closes, then destroys it.
void showsettings();
