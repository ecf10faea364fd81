#pragma once
// The tab widget of the side panels, whose tabs share its width: the filter
// restyles the tabs at every resize so that each takes width / pages and the
// last also the remainder. A tab widget without pages keeps its style.
// Owned by their Qt parents; GUI thread.

#include <QObject>
#include <QString>
#include <QTabWidget>

class CVZTabPageWidget : public QTabWidget
{
    Q_OBJECT
public:
    explicit CVZTabPageWidget(QWidget* parent = nullptr);
};

class CVZTabPageResizeFilter : public QObject
{
    Q_OBJECT
public:
    // The owner installs the filter on tabs (its parent too).
    explicit CVZTabPageResizeFilter(QTabWidget* tabs);

    // The style for a tab widget of this width and page count; empty for no pages.
    static QString tabStyleSheet(int width, int pages);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTabWidget* m_tabs; // the parent
};
