#include "VZFrequentSentenceToolBar.h"

#include "VZSkinObject.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>

namespace {
// 14 x 10 icons of the "新增", "修改", "删除" and "刷新" buttons.
constexpr int kSentenceToolAddIconId = 182;
constexpr int kSentenceToolModifyIconId = 183;
constexpr int kSentenceToolDeleteIconId = 184;
constexpr int kSentenceToolRefreshIconId = 185;
constexpr int kSentenceToolIconWidth = 14;
constexpr int kSentenceToolIconHeight = 10;
const char* const kSentenceToolStyle = "QFrame{background-color : #f1f2f4;}";
} // namespace

CVZFrequentSentenceToolBar::CVZFrequentSentenceToolBar(QWidget* parent)
    : QFrame(parent), m_skin(CVZSkinObject::instance())
{
    m_addGroupAction = new QAction(tr("添加常用语分组"), this);
    m_addSentenceAction = new QAction(tr("添加常用语"), this);
    m_addMenu = new QMenu(this);
    m_addMenu->addAction(m_addGroupAction);
    m_addMenu->addAction(m_addSentenceAction);

    m_addButton = makeButton(kSentenceToolAddIconId, "新增", "常用语管理");
    m_addButton->setObjectName(QStringLiteral("sentenceAddButton"));
    m_modifyButton = makeButton(kSentenceToolModifyIconId, "修改", "修改常用语");
    m_modifyButton->setObjectName(QStringLiteral("sentenceModifyButton"));
    m_deleteButton = makeButton(kSentenceToolDeleteIconId, "删除", "删除常用语");
    m_deleteButton->setObjectName(QStringLiteral("sentenceDeleteButton"));
    m_refreshButton = makeButton(kSentenceToolRefreshIconId, "刷新", "刷新常用语");
    m_refreshButton->setObjectName(QStringLiteral("sentenceRefreshButton"));
    m_addButton->setEnabled(false);
    m_modifyButton->setEnabled(false);
    m_deleteButton->setEnabled(false);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(3, 0, 0, 0);
    for (QPushButton* button : {m_addButton, m_modifyButton, m_deleteButton, m_refreshButton})
        layout->addWidget(button, 0, Qt::AlignVCenter);
    layout->addStretch();
    setStyleSheet(QString::fromLatin1(kSentenceToolStyle));

    m_addButton->setMenu(m_addMenu);
    connect(m_addButton, &QPushButton::clicked, m_addButton, &QPushButton::showMenu);
    connect(m_addGroupAction, &QAction::triggered, this,
            &CVZFrequentSentenceToolBar::addSentenceGroupClicked);
    connect(m_addSentenceAction, &QAction::triggered, this, &CVZFrequentSentenceToolBar::addSentenceClicked);
    connect(m_modifyButton, &QPushButton::clicked, this, &CVZFrequentSentenceToolBar::modifySentenceClicked);
    connect(m_deleteButton, &QPushButton::clicked, this, &CVZFrequentSentenceToolBar::deleteSentenceClicked);
    connect(m_refreshButton, &QPushButton::clicked, this,
            &CVZFrequentSentenceToolBar::refreshSentenceClicked);
}

CVZFrequentSentenceToolBar* CVZFrequentSentenceToolBar::create(QWidget* parent)
{
    return new CVZFrequentSentenceToolBar(parent);
}

QPushButton* CVZFrequentSentenceToolBar::makeButton(int iconId, const char* text, const char* toolTip)
{
    auto* button = new QPushButton(QIcon(m_skin->pixmap(iconId)), tr(text), this);
    button->setIconSize(QSize(kSentenceToolIconWidth, kSentenceToolIconHeight));
    button->setToolTip(tr(toolTip));
    button->setFlat(true);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

void CVZFrequentSentenceToolBar::setButtonsDisabled(bool disabled)
{
    m_refreshButton->setDisabled(disabled);
}

void CVZFrequentSentenceToolBar::onAddButtonStatusEvent(bool enabled)
{
    m_addButton->setEnabled(enabled);
}

void CVZFrequentSentenceToolBar::onDelButtonStatusEvent(bool enabled)
{
    m_deleteButton->setEnabled(enabled);
}

void CVZFrequentSentenceToolBar::onModifyButtonStatusEvent(bool enabled)
{
    m_modifyButton->setEnabled(enabled);
}
