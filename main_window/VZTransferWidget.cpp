#include "VZTransferWidget.h"

#include "VZButton.h"
#include "VZClerkSortFilterModel.h"
#include "VZCompanyClerkManagement.h"
#include "VZModalRunner.h"
#include "VZRecords.h"
#include "VZSearchClerkEdit.h"
#include "VZSkinObject.h"
#include "VZSkinnedMessageBox.h"
#include "VZTabPageWidget.h"
#include "VZTitleBar.h"
#include "VZTransferClerkListDataModule.h"
#include "VZTransferClerkListDelegate.h"
#include "VZTransferClerkProxyModel.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListView>
#include <QTextEdit>
#include <QVBoxLayout>

const char* const CVZTransferWidget::kNoClerkSelected = "请选择您要转接的客服！";
const char* const CVZTransferWidget::kSelfSelected = "不能转交给自已，请选择其他客服！";
const char* const CVZTransferWidget::kClerkOffline = "您转交的客服已离线，请选择其他客服！";
const char* const CVZTransferWidget::kReasonTooLong = "转接事由不能超过1000个字符！";
const char* const CVZTransferWidget::kListFailed = "未能取得客服列表，列表可能不全。";

namespace {

const char* const kTitle = "转接客服";
const char* const kTabTitle = "客服人员";
const char* const kReasonText = "事由";
const char* const kReasonLabel = "<font color=\"#366984\">%1:</font>";
const char* const kCancelText = "取消";
const char* const kTransferText = "转交";
const char* const kBoxTitle = "提示";

constexpr int kWindowIconId = 164;
constexpr int kTitleIconId = 207; // transfer_title
constexpr int kTitleBarHeight = 37;
constexpr int kWidth = 495;
constexpr int kHeight = 385;
constexpr int kSearchWidth = 230;
// Down to the button band, less the layout's spacing before it.
const QSize kTabSize(230, 240);
const QSize kReasonSize(226, 212);
// Skin ids of the buttons: normal, pressed, hover.
constexpr int kButtonNormal = 39;
constexpr int kButtonPressed = 41;
constexpr int kButtonHover = 40;

const char* const kWindowStyle =
    "CVZTransferWidget{border-width: 37px 3px 45px 3px;border-image: url(:/Skins/setting_bg.png) 37 3 45 3 "
    "stretch stretch;}";
const char* const kTabStyle =
    "QTabBar::tab { width: 88px; color: #ffffff;font-weight: bold;}QTabBar::tab{border-left:1px solid "
    "#387997; "
    "border-top:1px solid #387997;border-right:1px solid #387997;}QTabBar::tab:selected{ color: "
    "#256580;font-weight: bold; background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1,stop: 0 #bde5f7, "
    "stop: "
    "1 #f9fdff);}QTabBar::tab{text-align:center;background:#78b5d2;min-height: 22px;max-height "
    ":22px;}QTabWidget::pane{border-top:1px solid #387997;border-left:1px solid #387997; border-right: 1px "
    "solid #387997; border-bottom: 1px solid #387997;}";
const char* const kFailedStyle = "QLabel{color:#c0392b;}";

} // namespace

CVZTransferWidget::CVZTransferWidget(int websiteId, QWidget* parent)
    : CVZWindowBase(parent), m_websiteId(websiteId)
{
    setObjectName(QStringLiteral("transferWidget"));
    setWindowIcon(QIcon(m_skin->pixmap(kWindowIconId)));
    setWindowTitle(tr(kTitle));
    setFixedSize(kWidth, kHeight);
    setLargeCornerMask();

    m_reasonLabel = new QLabel(QString::fromUtf8(kReasonLabel).arg(tr(kReasonText)), this);
    m_reasonLabel->setTextFormat(Qt::RichText);
    m_titleBar = new CVZTitleBar(this);
    m_titleBar->setFixedHeight(kTitleBarHeight);
    m_searchEdit = new CVZSearchClerkEdit(this);
    m_searchEdit->setObjectName(QStringLiteral("transferSearch"));
    m_searchEdit->setFixedWidth(kSearchWidth);
    m_tabWidget = new CVZTabPageWidget(this);
    m_tabWidget->setFixedSize(kTabSize);
    m_reasonEdit = new QTextEdit(this);
    m_reasonEdit->setObjectName(QStringLiteral("transferReason"));
    m_reasonEdit->setAcceptRichText(false);
    m_reasonEdit->setFixedSize(kReasonSize);
    m_cancelButton = new CVZButton(this, kButtonNormal, kButtonPressed, kButtonHover);
    m_cancelButton->setObjectName(QStringLiteral("transferCancel"));
    m_cancelButton->setButtonText(tr(kCancelText));
    m_transferButton = new CVZButton(this, kButtonNormal, kButtonPressed, kButtonHover);
    m_transferButton->setObjectName(QStringLiteral("transferOk"));
    m_transferButton->setButtonText(tr(kTransferText));
    m_clerkListView = new QListView(this);
    m_clerkListView->setObjectName(QStringLiteral("transferClerkList"));
    m_clerkListView->setFrameShape(QFrame::NoFrame);
    m_clerkListView->setMouseTracking(true);
    m_clerkListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_clerkListView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_clerkListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_clerkListView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_clerkListView->setUniformItemSizes(true);
    m_delegate = new CVZTransferClerkListDelegate;
    m_clerkListView->setItemDelegate(m_delegate);
    m_proxy = new CVZTransferClerkProxyModel(this);
    m_listFailedLabel = new QLabel(tr(kListFailed), this);
    m_listFailedLabel->setObjectName(QStringLiteral("transferListFailed"));
    m_listFailedLabel->setTextFormat(Qt::PlainText);
    m_listFailedLabel->setStyleSheet(QString::fromLatin1(kFailedStyle));
    m_listFailedLabel->hide();

    // Connected before the request, whose failure may come at once.
    m_management = CVZCompanyClerkManagement::instance();
    connect(m_management, &CVZCompanyClerkManagement::clerkListFailed, m_listFailedLabel, &QWidget::show);
    connect(m_management, &CVZCompanyClerkManagement::clerkListLoaded, m_listFailedLabel, &QWidget::hide);
    m_management->requestClerkList();

    m_titleBar->setButtonFlags(m_titleBar->buttonFlags() &
                               ~(CVZTitleBar::kMinimize | CVZTitleBar::kMaximize));
    m_titleBar->initLayout();
    // The banner picture carries the dialog's name: no title text beside it.
    m_titleBar->setTitleIcon(m_skin->pixmap(kTitleIconId));

    m_tabWidget->insertTab(0, m_clerkListView, tr(kTabTitle));
    m_tabWidget->setStyleSheet(QString::fromLatin1(kTabStyle));

    CVZTransferClerkListDataModule* clerks = m_management->clerkListModel();
    if (IVZClerkListCore* core = m_management->core()) {
        m_proxy->setHiddenUserId(core->signedInUserKey().id);
        m_searchEdit->filterModel()->setHiddenUserId(core->signedInUserKey().id);
    }
    m_proxy->setSourceModel(clerks);
    m_clerkListView->setModel(m_proxy);
    m_searchEdit->setClerkModel(clerks);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 8);
    outer->setSpacing(13);
    outer->addWidget(m_titleBar);
    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(12, 0, 0, 0);
    searchRow->addWidget(m_searchEdit, 0, Qt::AlignLeft);
    outer->addLayout(searchRow);
    auto* middle = new QHBoxLayout;
    middle->setContentsMargins(12, 0, 12, 0);
    middle->setSpacing(5);
    middle->addWidget(m_tabWidget);
    auto* reasonColumn = new QVBoxLayout;
    reasonColumn->setContentsMargins(0, 0, 0, 0);
    reasonColumn->setSpacing(3);
    reasonColumn->addWidget(m_reasonLabel);
    reasonColumn->addWidget(m_reasonEdit);
    middle->addLayout(reasonColumn);
    outer->addLayout(middle);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 12, 0);
    buttons->setSpacing(5);
    // The failure line sits in the row's stretch, under the list.
    buttons->addSpacing(12);
    buttons->addWidget(m_listFailedLabel);
    buttons->addStretch();
    buttons->addWidget(m_transferButton);
    buttons->addWidget(m_cancelButton);
    addButtonBand(outer, buttons, 8);

    connect(m_titleBar, &CVZTitleBar::closeWindow, this, &QDialog::reject);
    connect(m_titleBar, &CVZTitleBar::moveWindow, this, &CVZTransferWidget::moveWindow);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_transferButton, &QPushButton::clicked, this, &CVZTransferWidget::transferClerkClicked);
    connect(m_searchEdit, &CVZSearchClerkEdit::sigSelectIndex, this, &CVZTransferWidget::onHightLightSelect);
    connect(m_searchEdit, &CVZSearchClerkEdit::sigClearSelectIndex, this,
            &CVZTransferWidget::onClearSelectIndex);
    setStyleSheet(QString::fromLatin1(kWindowStyle));
}

CVZTransferWidget::~CVZTransferWidget()
{
    // The view goes with the dialog; the painter it used goes after it.
    delete m_tabWidget;
    m_tabWidget = nullptr;
    m_clerkListView = nullptr;
    delete m_delegate;
}

int CVZTransferWidget::exec()
{
    return runModal(*this);
}

QString CVZTransferWidget::reason() const
{
    return m_reasonEdit->toPlainText();
}

CVZContact::SVZContactKey CVZTransferWidget::selectedClerkKey() const
{
    const QModelIndex current = m_clerkListView->currentIndex();
    if (m_clerkListView->model() == nullptr || !current.isValid()) {
        return CVZContact::SVZContactKey();
    }
    return CVZContact::SVZContactKey(CVZContact::KindClerk, current.data(RoleClerkUserId).toInt());
}

void CVZTransferWidget::refuse(const char* text)
{
    CVZMessageBox box(tr(kBoxTitle), tr(text), CVZMessageBox::kOk, this);
    box.exec();
}

void CVZTransferWidget::transferClerkClicked()
{
    const QModelIndex current = m_clerkListView->currentIndex();
    if (m_clerkListView->model() == nullptr || !current.isValid()) {
        refuse(kNoClerkSelected);
        return;
    }
    IVZClerkListCore* core = m_management->core();
    const CVZContact::SVZContactKey self =
        core != nullptr ? core->signedInUserKey() : CVZContact::SVZContactKey();
    if (selectedClerkKey() == self) {
        refuse(kSelfSelected);
        return;
    }
    if (current.data(RoleClerkStatus).toInt() == CVZClerkInfo::StateOffline) {
        refuse(kClerkOffline);
        return;
    }
    m_selectedClerkName.clear();
    if (m_reasonEdit->toPlainText().length() > kMaxReasonLength) {
        refuse(kReasonTooLong);
        return;
    }
    accept();
}

void CVZTransferWidget::onHightLightSelect(const QModelIndex& index)
{
    const QModelIndex row = m_proxy->mapFromSource(index);
    if (!row.isValid()) {
        return;
    }
    QItemSelectionModel* selection = m_clerkListView->selectionModel();
    selection->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_clerkListView->scrollTo(row);
}

void CVZTransferWidget::onClearSelectIndex()
{
    QItemSelectionModel* selection = m_clerkListView->selectionModel();
    selection->clearSelection();
    selection->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
}

void CVZTransferWidget::moveWindow(int dx, int dy)
{
    if (pos() == QPoint(0, 0)) {
        return;
    }
    move(pos() + QPoint(dx, dy));
    m_searchEdit->movePopup();
}
