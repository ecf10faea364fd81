#pragma once
// A one-line notice strip between the chat title and the chat log: a remind
// icon and a short warning, closed by its button or by itself 3 s after the
// latest showTip. The period runs on the platform clock (the manual clock in
// tests). The text is shown as text, never as markup. Children and timer are
// owned by the strip; GUI thread only.

#include <QFrame>
#include <QString>

#include <memory>

class CVZButton;
class CVZSkinObject;
class QLabel;

class CVZFloatTipPanel : public QFrame
{
    Q_OBJECT
public:
    static constexpr int kHeight = 18;
    static constexpr unsigned kShowPeriodMs = 3000;

    explicit CVZFloatTipPanel(QWidget* parent = nullptr);
    ~CVZFloatTipPanel() override;

    void showTip(const QString& text);

    bool timerActive() const { return m_timerActive; }
    QLabel* textLabel() const { return m_label; }
    CVZButton* closeButton() const { return m_closeButton; }

public slots:
    void onTimerOutEvent();
    void onCloseEvent();

private:
    class CTipTimer;
    void stopAndHide();

    std::unique_ptr<CTipTimer> m_timer;
    bool m_timerActive = false;
    QLabel* m_label;
    CVZButton* m_closeButton;
    CVZSkinObject* m_skin; // not owned
};
