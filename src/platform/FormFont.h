#pragma once
#include <QFont>

namespace platform {

// The forms' font. The controls were laid out for a narrow 8-point sans serif; where that face
// is missing, a metric-compatible narrow face keeps captions inside their designed widths.
inline QFont formFont(int pixelSize) {
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Arial"), QStringLiteral("Arimo")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    return font;
}

} // namespace platform
