#pragma once
// Wears one style sheet on the scroll bars under a window, and only on them.
// Set on the window itself, the sheet would put every widget under it through
// the style-sheet style at polish, layout and paint, though it styles scroll
// bars alone: a large part of the making and first paint of a big window.
// The scroll bars there when the skin is made wear it at once; those that
// come later (a dialog or a list made under the window, a widget moved into
// it) wear it when they are polished or moved in; a bar its scroll area
// turns off wears it only once it shows. The skin watches the application's
// polish, show and parent changes for that; it is meant for the few
// long-lived windows that hold many widgets. GUI thread only; destroy it
// before the window's widgets go (a member of the window does).

#include <QObject>
#include <QPointer>
#include <QString>

class QScrollBar;
class QWidget;

class CVZScrollBarSkin : public QObject
{
public:
    CVZScrollBarSkin(QWidget* window, QString sheet);
    ~CVZScrollBarSkin() override;

    CVZScrollBarSkin(const CVZScrollBarSkin&) = delete;
    CVZScrollBarSkin& operator=(const CVZScrollBarSkin&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool holds(const QWidget* widget) const;
    void wear(QScrollBar* bar, bool showing);
    void wearOn(QWidget* widget);

    QPointer<QWidget> m_window;
    QString m_sheet;
};
