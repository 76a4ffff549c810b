#pragma once
#include <QLabel>
#include <QList>
#include <QStringList>
#include <QWidget>

namespace platform {

// A status bar of fixed-width text panels, left to right.
class StatusBar : public QWidget {
public:
    StatusBar(const QList<int>& panelWidths, QWidget* parent = nullptr);

    int panelCount() const { return int(panels_.size()); }
    // What the panel shows: its notice while one is up, else its own text.
    QString panelText(int index) const { return panels_.at(index)->text(); }
    void setPanelText(int index, const QString& text);
    // The whole of what the panel's own text stands for, as its tool tip and for screen readers.
    void setPanelToolTip(int index, const QString& text);
    int panelWidth(int index) const { return panels_.at(index)->width(); }

    // A notice stands in for a panel's own text until it is cleared; text and tool tip set
    // meanwhile are kept and shown again then. A notice too long for the panel is cut short with
    // "...", and the whole of it, or the tool tip given, is the panel's tool tip and accessible
    // description.
    void showNotice(int index, const QString& text, const QString& toolTip = QString());
    void clearNotice(int index) { showNotice(index, QString()); }
    QString notice(int index) const { return notices_.at(index); }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void refresh(int index);

    QList<QLabel*> panels_;
    QStringList texts_;
    QStringList tips_;
    QStringList notices_;
    QStringList noticeTips_;
};

} // namespace platform
