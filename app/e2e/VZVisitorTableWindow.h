#pragma once
// The window kwzkf_e2e shows until the real main window exists: the filter
// bar above the visitor table, both the real widgets over the UI data store.
// It decides nothing: the stand-in main window forwards the core's calls to
// the store and here; this window shows them, keeps the filter bar's counts
// for the web site chosen in its selector and filters the table by it.
// objectName "mainWindow". GUI thread.

#include <QWidget>

class CVZFilterBar;
class CVZTableWidgetContent;

namespace vzapp {

class CVZVisitorTableWindow : public QWidget
{
    Q_OBJECT

public:
    CVZVisitorTableWindow();
    ~CVZVisitorTableWindow() override;

    CVZFilterBar& filterBar() { return *m_filterBar; }
    // The three counts of the chosen web site (all of them for -1) from
    // the store, handed to the filter bar: after every visitor change.
    void refreshCounts();

private slots:
    void onWebsiteChosen(int site);

private:
    CVZFilterBar* m_filterBar;
    CVZTableWidgetContent* m_table;
    int m_site = -1;
};

} // namespace vzapp
