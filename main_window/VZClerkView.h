#pragma once
// The colleague tree's view: a plain tree with mouse tracking (for the hover
// colour) whose rows are painted by its CVZClerkViewDelegate (owned). A
// single click opens or closes the pressed row after a short delay, so that
// a double click can be told apart: a double click cancels the toggle and is
// reported (signaldoubleClick) instead. GUI thread only.

#include "VZTreeView.h"

#include <QPersistentModelIndex>
#include <QTimer>

class CVZClerkViewDelegate;

class CVZClerkView : public CVZTreeView
{
    Q_OBJECT
public:
    static constexpr int kClickDelayMs = 200;

    explicit CVZClerkView(QWidget* parent = nullptr);
    ~CVZClerkView() override;

    CVZClerkViewDelegate* clerkDelegate() const { return m_delegate; }
    const QTimer& clickTimer() const { return m_clickTimer; }

signals:
    void signaldoubleClick(const QModelIndex& index);

public slots:
    void signalClickEvent();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    CVZClerkViewDelegate* m_delegate; // owned; deleted by the destructor
    QPersistentModelIndex m_pressed;
    QTimer m_clickTimer;
};
