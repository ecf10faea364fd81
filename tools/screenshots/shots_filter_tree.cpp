// The filter bar (sites, counts, the head picture with each status badge, a
// long name), its site list and status menu, the visitor tree with visitors
// in each group, and the row editor in its two forms, drawn by the real
// widgets over the real store.
#include "ScreenshotRegistry.h"

#include "VZComboBox.h"
#include "VZDataModule.h"
#include "VZDelegateEditerWidget.h"
#include "VZFilterBar.h"
#include "VZVisitorKinds.h"
#include "VZZJVisitorTreeList.h"

#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace filter_tree_shots {

// A light page with one captioned widget per row.
class CShotColumn : public QWidget
{
public:
    CShotColumn()
    {
        setAutoFillBackground(true);
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, QColor(0xf4, 0xf4, 0xf4));
        setPalette(palette);
        m_layout = new QVBoxLayout(this);
        m_layout->setSpacing(6);
        m_layout->setContentsMargins(12, 10, 12, 12);
    }
    void addRow(const QString& caption, QWidget* widget)
    {
        auto* label = new QLabel(caption, this);
        label->setStyleSheet(QStringLiteral("color:#555555;"));
        m_layout->addWidget(label);
        widget->setParent(this);
        m_layout->addWidget(widget);
    }

private:
    QVBoxLayout* m_layout;
};

// A clerk's head picture as a service would hand it out: a portrait on a
// coloured ground, larger than the 24 pixels it is shown at.
QString writeHeadPicture(const QTemporaryDir& dir, const QColor& ground)
{
    QImage image(48, 48, QImage::Format_ARGB32);
    image.fill(ground);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xff, 0xe0, 0xc4));
        painter.drawEllipse(QPointF(24, 18), 10, 11);
        QPainterPath shoulders;
        shoulders.addRoundedRect(QRectF(8, 32, 32, 22), 10, 10);
        painter.setBrush(QColor(0x2f, 0x4f, 0x6f));
        painter.drawPath(shoulders);
        painter.setBrush(QColor(0x3a, 0x2a, 0x20));
        painter.drawChord(QRectF(13, 6, 22, 18), 0, 180 * 16);
    }
    const QString path = dir.filePath(ground.name().mid(1) + QStringLiteral(".png"));
    image.save(path);
    return path;
}

// Wide enough for the counts and the longest name beside the selector.
constexpr int kBarWidth = 760;

TVZWebsiteRefer website(int id, const std::string& name)
{
    TVZWebsiteRefer site;
    site->setId(id);
    site->setName(name);
    return site;
}

const std::string kHostileName = "<b>站点</b>\xE2\x80\xAE"
                                 "evil\n<script>alert(1)</script>" +
                                 std::string(200, 'x'); // U+202E

// The sites as the work managers report them: the all-sites row first.
void addSites(CVZFilterBar& bar, bool hostile)
{
    bar.addWebsiteRow(website(CVZFilterBar::kAllWebsitesId, "全部网站"));
    bar.addWebsiteRow(website(101, "在线商城 shop.example.com"));
    bar.addWebsiteRow(website(102, "售后服务中心"));
    bar.addWebsiteRow(website(103, "English site"));
    if (hostile)
        bar.addWebsiteRow(website(104, kHostileName));
}

CVZFilterBar* makeBar(int visitors, int talking, int invited, const QString& head, int status,
                      const QString& name)
{
    auto* bar = createFilterBar(nullptr);
    addSites(*bar, false);
    bar->setVisitorCount(visitors);
    bar->setTalkingCount(talking);
    bar->setInvitedCount(invited);
    bar->setClerkHeadInfo(head, status, name);
    bar->setFixedWidth(kBarWidth);
    return bar;
}

} // namespace filter_tree_shots

KWZKF_SCREENSHOT(filter_bar)
{
    using namespace filter_tree_shots;
    QTemporaryDir dir;
    const QString head = writeHeadPicture(dir, QColor(0xc8, 0xe6, 0xc9));
    auto page = std::make_unique<CShotColumn>();
    page->addRow(QStringLiteral("在线, 访客数 5, 已邀请 2"),
                 makeBar(5, 0, 2, head, 1, QStringLiteral("客服小王")));
    page->addRow(QStringLiteral("忙碌"), makeBar(128, 12, 7, head, 2, QStringLiteral("Alice")));
    page->addRow(QStringLiteral("离开, 长昵称省略"),
                 makeBar(3, 1, 0, head, 3, QStringLiteral("一位昵称非常非常非常长的客服人员")));
    page->addRow(QStringLiteral("没有头像: 皮肤的状态图"),
                 makeBar(0, 0, 0, QString(), 2, QStringLiteral("小李")));
    page->addRow(QStringLiteral("启动时"), createFilterBar(nullptr));
    page->resize(kBarWidth + 24, page->sizeHint().height());
    return page;
}

// The selector's rows, as its drop-down list paints them with its delegate.
KWZKF_SCREENSHOT(filter_bar_sites)
{
    using namespace filter_tree_shots;
    auto page = std::make_unique<CShotColumn>();
    auto* bar = createFilterBar(nullptr);
    addSites(*bar, true);
    bar->setFixedWidth(kBarWidth);
    auto* list = new QListView;
    list->setModel(bar->selector()->model());
    list->setItemDelegate(new CVZComboBoxItemDelegate(list));
    list->setCurrentIndex(bar->selector()->model()->index(1, 0));
    list->setFixedSize(245, 5 * 24 + 4);
    page->addRow(QStringLiteral("网站选择"), bar);
    page->addRow(QStringLiteral("下拉列表 (含恶意名称)"), list);
    page->resize(kBarWidth + 24, page->sizeHint().height());
    return page;
}

KWZKF_SCREENSHOT(filter_bar_status_menu)
{
    auto bar = std::unique_ptr<CVZFilterBar>(createFilterBar(nullptr));
    std::unique_ptr<QMenu> menu(bar->statusMenu());
    menu->setParent(nullptr);
    menu->setActiveAction(bar->busyAction());
    menu->adjustSize();
    return menu;
}

namespace filter_tree_shots {

struct SShotVisitor
{
    int id;
    const char* name;
    int state;
};

} // namespace filter_tree_shots

KWZKF_SCREENSHOT(visitor_tree)
{
    using namespace filter_tree_shots;
    CVZDataModule* store = CVZDataModule::instance();
    store->clear();
    auto tree = std::make_unique<CVZZJVisitorTreeList>(nullptr, [](TVZVisitorRefer) { return 0; });
    const std::string hostile = "<b>访客</b>\xE2\x80\xAE"
                                "evil\n<script>x</script>" +
                                std::string(120, 'w');
    const SShotVisitor visitors[] = {
        {2001, "赵经理", VisitorChatting},    {2002, "Mr. Smith", VisitorChatting},
        {2003, "王女士", VisitorInvited},     {2004, "李先生", VisitorBrowsing},
        {2005, "陈同学", VisitorRefused},     {2006, hostile.c_str(), VisitorBrowsing},
        {2007, "离开的访客", VisitorOffline}, {2008, "广东深圳的访客", VisitorBrowsing},
    };
    for (const SShotVisitor& s : visitors) {
        TVZVisitorRefer visitor;
        visitor->setKey(CVZContact::KindVisitor, s.id);
        visitor->setName(s.name);
        visitor->setState(s.state);
        visitor->setWebsiteId(101);
        store->addVisitor(visitor);
    }
    tree->resize(260, 300);
    return tree;
}

KWZKF_SCREENSHOT(visitor_row_editor)
{
    using namespace filter_tree_shots;
    auto page = std::make_unique<CShotColumn>();
    TVZVisitorRefer flagOne;
    flagOne->setKey(CVZContact::KindVisitor, 3001);
    flagOne->setCheckedFlag(1);
    TVZVisitorRefer flagZero;
    flagZero->setKey(CVZContact::KindVisitor, 3002);
    flagZero->setCheckedFlag(0);

    page->addRow(QStringLiteral("对话与邀请"), createDelegateEditerWidget(nullptr));
    CVZDelegateEditerWidget* invite = createDelegateEditerWidget(nullptr);
    invite->setVisitor(flagOne);
    page->addRow(QStringLiteral("只能邀请的访客"), invite);
    CVZDelegateEditerWidget* chat = createDelegateEditerWidget(nullptr);
    chat->setVisitor(flagZero);
    page->addRow(QStringLiteral("可对话的访客"), chat);
    page->resize(240, page->sizeHint().height());
    return page;
}
