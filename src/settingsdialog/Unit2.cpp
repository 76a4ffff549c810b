#include "settingsdialog/Unit2.h"

#include <memory>

TForm2* Form2 = nullptr;

TForm2::TForm2(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Form2"));
    move(312, 214);
    resize(353, 286);
}

void showsettings() {
    auto dialog = std::make_unique<TForm2>();
    dialog->exec();
}
