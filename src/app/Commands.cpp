// The window's own commands: refresh, exit, the settings menu and closing.
#include "app/Unit1.h"
#include "settingsdialog/Unit2.h"

void TForm1::Button2Click(QObject*) { paintframe(); }

void TForm1::Button3Click(QObject*) { close(); }

void TForm1::open1Click(QObject*) { close(); }

void TForm1::t(QObject*) { showsettings(); }

void TForm1::FormClose(QObject*, TCloseAction&) { disconnect(); }
