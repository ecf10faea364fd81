#pragma once
// A speech-bubble tip that points at a spot of the screen (the login window
// shows one beside an empty account or password field). It watches every
// event of the client and closes at once on a click, a wheel turn, a focus or
// activation change, and 300 ms after the mouse leaves a widget or moves
// outside the tip. A tip deletes itself when it closes (Qt::WA_DeleteOnClose);
// showTip creates it without a parent. GUI thread.

#include "VZWidget.h"

#include <QPoint>
#include <QString>

class QLabel;
class QTimer;

class CVZBubbleTipWidget : public CVZWidget
{
    Q_OBJECT
public:
    static constexpr int kCloseDelayMs = 300;
    static const QPoint kOffset; // from the given point to the tip's corner

    explicit CVZBubbleTipWidget(QWidget* parent = nullptr);

    // Shows a tip for text at globalPos + kOffset; nothing for an empty text.
    // Returns the tip (owned by itself) or null.
    static CVZBubbleTipWidget* showTip(const QPoint& globalPos, const QString& text);

    void setText(const QString& text);
    QString text() const;
    void closeTip();
    QTimer* timer() const { return m_timer; }

public slots:
    void onTimeOut();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The tip, its children or its platform window.
    bool isOwnObject(QObject* object) const;

    QLabel* m_label = nullptr;
    QTimer* m_timer = nullptr;
};
