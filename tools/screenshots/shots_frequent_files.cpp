// The frequent files panel of the side tabs: filled with a site's folders and
// files (the pointer over a file row, so its send and download icons show; a
// name too long for its column; a name that looks like markup), with a site
// that has none, and disabled while the chat's input is.
#include "ScreenshotRegistry.h"

#include "VZFrequentFileView.h"
#include "VZFrequentFileWidget.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHoverEvent>
#include <QLabel>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace frequent_files_shots {

constexpr int kPanelWidth = 260;
constexpr int kPanelHeight = 300;

TVZFrequentFileGroupRefer folder(int id, const char* name)
{
    TVZFrequentFileGroupRefer group;
    group->setWebsiteId(1);
    group->setId(id);
    group->setName(name);
    return group;
}

TVZFrequentFileRefer file(int groupId, int id, const char* name)
{
    TVZFrequentFileRefer f;
    f->setWebsiteId(1);
    f->setGroupId(groupId);
    f->setId(id);
    f->setFileName(name);
    f->setFileUrl("https://files.example.com/" + std::to_string(id));
    return f;
}

// The demo company's files, put into the panel's tree as a load would.
void fill(CVZFrequentFileWidget* panel)
{
    std::map<int, TVZFrequentFileGroupRefer> folders;
    for (const auto& g : {folder(1, "产品手册"), folder(2, "价格与合同"), folder(3, "售后服务")})
        folders[g->id()] = g;
    std::map<int, TVZFrequentFileRefer> files;
    for (const auto& f : {file(1, 11, "产品说明书 2026 版.pdf"), file(1, 12, "安装指南.docx"),
                          file(1, 13, "一份名字很长很长、比这一栏宽得多的产品技术白皮书（最终版）.pdf"),
                          file(2, 21, "价格表（经销商）.xlsx"), file(2, 22, "<b>不是粗体</b>.txt"),
                          file(3, 31, "保修条款.pdf")})
        files[f->id()] = f;
    CVZFrequentFileView* view = panel->view();
    view->clear();
    view->addFolders(folders);
    view->addFiles(files);
    view->expandAll();
}

// Panels side by side under their captions. Once shown, the page is the
// active window and the pointer rests on the file row hoverOn names.
class CShotPanels : public QWidget
{
public:
    CShotPanels()
    {
        setAutoFillBackground(true);
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, QColor(0xf4, 0xf4, 0xf4));
        setPalette(palette);
        m_row = new QHBoxLayout(this);
        m_row->setSpacing(16);
        m_row->setContentsMargins(12, 10, 12, 12);
    }
    CVZFrequentFileWidget* addPanel(const QString& caption)
    {
        auto* column = new QVBoxLayout;
        auto* label = new QLabel(caption, this);
        label->setStyleSheet(QStringLiteral("color:#555555;"));
        column->addWidget(label);
        auto* panel = createFrequentFileWidget(this);
        panel->setFixedSize(kPanelWidth, kPanelHeight);
        column->addWidget(panel);
        m_row->addLayout(column);
        return panel;
    }
    void hoverOn(CVZFrequentFileWidget* panel, int folderRow, int fileRow)
    {
        m_hovered = panel;
        m_folderRow = folderRow;
        m_fileRow = fileRow;
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        QWidget::showEvent(event);
        if (m_hovered == nullptr)
            return;
        QApplication::setActiveWindow(this);
        CVZFrequentFileView* view = m_hovered->view();
        QStandardItemModel* model = view->fileModel();
        const QModelIndex row = model->index(m_fileRow, 0, model->index(m_folderRow, 0));
        view->doItemsLayout();
        const QPoint at = view->visualRect(row).center();
        QHoverEvent hover(QEvent::HoverMove, at, QPoint(-1, -1));
        QApplication::sendEvent(view->viewport(), &hover);
    }

private:
    QHBoxLayout* m_row;
    CVZFrequentFileWidget* m_hovered = nullptr;
    int m_folderRow = 0;
    int m_fileRow = 0;
};

} // namespace frequent_files_shots

KWZKF_SCREENSHOT(frequent_files_filled)
{
    using namespace frequent_files_shots;
    auto page = std::make_unique<CShotPanels>();
    CVZFrequentFileWidget* panel = page->addPanel(QStringLiteral("网站的常用文件, 鼠标在文件行上"));
    fill(panel);
    page->hoverOn(panel, 0, 1);
    page->adjustSize();
    return page;
}

KWZKF_SCREENSHOT(frequent_files_empty)
{
    using namespace frequent_files_shots;
    auto page = std::make_unique<CShotPanels>();
    CVZFrequentFileWidget* panel = page->addPanel(QStringLiteral("没有常用文件的网站"));
    panel->clearFrequentFiles();
    page->adjustSize();
    return page;
}

KWZKF_SCREENSHOT(frequent_files_disabled)
{
    using namespace frequent_files_shots;
    auto page = std::make_unique<CShotPanels>();
    CVZFrequentFileWidget* panel = page->addPanel(QStringLiteral("对话输入不可用时"));
    fill(panel);
    panel->setListDisabled(true);
    page->adjustSize();
    return page;
}
