// Placeholder until the measures land.
#include "app/Unit1.h"

// These empty bodies only let the form link, and cannot stand beside the full ones, as each method
// takes one definition.
void TForm1::changing() {}
void TForm1::blok2() {}
void TForm1::blok2check() {}
void TForm1::filteren() {}
void TForm1::Timer2Timer(QObject*) {}
void TForm1::CheckBox1Click(QObject*) {}
void TForm1::CheckBox3Click(QObject*) {}
void TForm1::CheckBox4Click(QObject*) {}
void TForm1::FormMouseDown(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {}
