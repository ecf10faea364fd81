#pragma once
// The hover card: a small frameless window with one visitor's details (a
// header with the id and the kind of visitor, then eleven rows). The arrival
// box owns one and shows it beside its 查看 button; the card hides itself
// after a countdown that the mouse pauses while it rests on the card.
//
// Visitor texts are plain text on one line each, cut to the card's width.
// The card is a window of its own although its parent (the arrival box)
// deletes it. It never takes the focus. The countdown runs on the platform
// clock (the manual clock in tests). GUI thread only.

#include "VZReferObject.h"

#include <QFrame>
#include <QString>

#include <array>
#include <memory>

class QLabel;

class CVZVisitorMiniWidget : public QFrame
{
    Q_OBJECT

public:
    static constexpr int kWidth = 210;
    static constexpr int kHeight = 260;
    static constexpr int kMargin = 5;
    static constexpr int kSpacing = 5;
    static constexpr int kSeparatorHeight = 3;
    // After the mouse has left the card.
    static constexpr int kLeaveHideMs = 500;

    // The rows, top to bottom.
    enum EVZRow
    {
        RowVisitorId = 0,
        RowMemberName,
        RowName,
        RowTelephone,
        RowChatTimes,
        RowVisitTimes,
        RowRefuseCount,
        RowArea,
        RowIp,
        RowReferrer,
        RowKeyword,
        RowCount
    };

    explicit CVZVisitorMiniWidget(QWidget* parent = nullptr);
    ~CVZVisitorMiniWidget() override;

    // The gap between the card's lines when each is lineHeight high.
    static int rowSpacing(int lineHeight);

    // Hides the card first when the visitor is another one, then shows it.
    void setVisitor(TVZVisitorRefer visitor);
    void refresh();
    // The card's bottom-right corner at point, unless that puts it off the
    // screen's left or top edge: then its left or top edge is at point.
    void moveNextTo(const QPoint& point);
    // The caller starts the countdown after showing the card.
    void startHideTimer(int ms);

    TVZVisitorRefer visitor() const { return m_visitor; }
    // 0 while no countdown runs.
    int countdownMs() const { return m_countdownMs; }
    QLabel* headerLabel() const { return m_header; }
    QLabel* rowLabel(int row) const { return m_rows.at(static_cast<size_t>(row)); }

public slots:
    void onTimeOutEvent();

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    class CHideTimer;
    void stopTimer();
    void setRow(int row, const QString& value);

    QLabel* m_header;
    QLabel* m_separator;
    std::array<QLabel*, RowCount> m_rows{};
    TVZVisitorRefer m_visitor;
    std::unique_ptr<CHideTimer> m_timer;
    int m_countdownMs = 0;
};
