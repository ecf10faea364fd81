#pragma once
// The "常用文件" tab of the side tabs: the frequent-file tree of the web site
// of the visitor being served. It keeps no data of its own: each load reads
// the site's folders and files from the main window's handler (that of the
// work area it is placed in, or a handler source set here) and rebuilds the
// tree. A file the clerk sends or downloads leaves as
// onSendFrequentFile/onDownFrequentFile with its handle; the chat panel does
// the sending. The view is a child of the widget. GUI thread only.

#include "VZDialogInterfaces.h"
#include "VZFrequentFileView.h"

#include <QFrame>

class CVZFrequentFileWidget : public QFrame
{
    Q_OBJECT
public:
    explicit CVZFrequentFileWidget(QWidget* parent = nullptr);
    ~CVZFrequentFileWidget() override;

    // Where each load takes the main window's handler from, in place of the
    // work area the widget is placed in.
    void setHandlerSource(CVZFrequentFileView::THandlerSource source);

    // The tree shows the web site's folders and files: 0, or 1 without a view.
    int loadFrequentFiles(int websiteId);
    void clearFrequentFiles();
    // While the chat's input is disabled, so is the file list.
    void setListDisabled(bool disabled);

    CVZFrequentFileView* view() const { return m_view; }

signals:
    void onSendFrequentFile(TVZFrequentFileRefer file);
    void onDownFrequentFile(TVZFrequentFileRefer file);

private:
    CVZFrequentFileView* m_view = nullptr;
};

CVZFrequentFileWidget* createFrequentFileWidget(QWidget* parent);
