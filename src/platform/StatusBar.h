#pragma once
#include <QLabel>
#include <QList>
#include <QWidget>

namespace platform {

// A status bar of fixed-width text panels, left to right.
class StatusBar : public QWidget {
public:
    StatusBar(const QList<int>& panelWidths, QWidget* parent = nullptr);

    int panelCount() const { return int(panels_.size()); }
    QString panelText(int index) const { return panels_.at(index)->text(); }
    void setPanelText(int index, const QString& text) { panels_.at(index)->setText(text); }
    // The whole of a text the panel's width cuts short; screen readers read it too.
    void setPanelToolTip(int index, const QString& text) {
        panels_.at(index)->setToolTip(text);
        panels_.at(index)->setAccessibleDescription(text);
    }
    int panelWidth(int index) const { return panels_.at(index)->width(); }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QList<QLabel*> panels_;
};

} // namespace platform
