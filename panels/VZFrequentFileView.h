#pragma once
// The frequent files of one web site as a tree: its folders at the top
// level, each folder's files below it, folders in ascending folder id and
// files in ascending file id, always fully expanded after a load. The view
// owns its item model (rows hold copies of the file handles, so a row keeps
// its record alive) and its delegate, which paints the rows and turns a
// press on a file row's send or download icon, or a double click on a file
// row, into sendFileAt/downFileAt.
//
// A single click opens or closes the pressed row after kClickDelayMs on the
// platform clock (the manual clock in tests), so that a double click, which
// cancels it, can be told apart. The folders and files come from the main
// window's handler, read once per load: through the handler source when one
// is set, else through the work area the view is placed in; without a
// handler a load shows an empty tree. GUI thread only.

#include "VZDialogInterfaces.h"
#include "VZTreeView.h"

#include <QPersistentModelIndex>
#include <QPixmap>

#include <functional>
#include <map>
#include <memory>

class CVZFrequentFileDelegate;
class QStandardItem;
class QStandardItemModel;

class CVZFrequentFileView : public CVZTreeView
{
    Q_OBJECT
public:
    // Item data roles of the rows.
    enum EVZFrequentFileRole
    {
        RowKindRole = 33, // int, EVZFrequentFileRowKind
        RowKeyRole = 34,  // a folder's id (int), or a file's TVZFrequentFileRefer
    };
    enum EVZFrequentFileRowKind
    {
        FolderRow = 1,
        FileRow = 2,
    };
    static constexpr unsigned kClickDelayMs = 200;

    // Where the view reads the folders and files; may answer null.
    using THandlerSource = std::function<IVZOnlineClerkMainDialogHandler*()>;

    static CVZFrequentFileView* create(QWidget* parent);
    explicit CVZFrequentFileView(QWidget* parent = nullptr);
    ~CVZFrequentFileView() override;

    void setHandlerSource(THandlerSource source) { m_handlerSource = std::move(source); }
    // The handler a load reads now; null when there is none.
    IVZOnlineClerkMainDialogHandler* mainHandler() const;

    // The tree rebuilt with the folders and files of the web site; 0.
    int fill(int websiteId);
    // Every row removed.
    void clear();
    void addFolders(const std::map<int, TVZFrequentFileGroupRefer>& folders);
    // Files whose folder is not in the tree are left out.
    void addFiles(const std::map<int, TVZFrequentFileRefer>& files);
    // The folder row of that id; null when there is none.
    QStandardItem* findFolderItem(int groupId) const;

    // The delegate's requests: the file of the row is sent or downloaded
    // (signalSendFile/signalDownFile); nothing for a folder row or a row
    // without a file.
    void sendFileAt(const QModelIndex& index);
    void downFileAt(const QModelIndex& index);

    QStandardItemModel* fileModel() const { return m_model; }
    CVZFrequentFileDelegate* fileDelegate() const { return m_delegate.get(); }
    bool clickTimerActive() const;
    // What the view says in place of rows while it has none; empty while
    // it shows rows.
    QString emptyText() const;

signals:
    void signalSendFile(TVZFrequentFileRefer file);
    void signalDownFile(TVZFrequentFileRefer file);

public slots:
    void signalClickEvent();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    class CClickTimer;
    // The row's file handle; a default handle (id -1) for any other row.
    TVZFrequentFileRefer fileAt(const QModelIndex& index) const;

    std::unique_ptr<CVZFrequentFileDelegate> m_delegate;
    QStandardItemModel* m_model;             // child of the view
    std::map<int, QStandardItem*> m_folders; // by folder id; rows of m_model
    QPixmap m_emptyPicture;                  // loaded when first shown
    std::unique_ptr<CClickTimer> m_clickTimer;
    QPersistentModelIndex m_pressed;
    THandlerSource m_handlerSource;
};
