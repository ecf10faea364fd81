#include "VZConventionalPanel.h"

#include "VZSystemSettingStyle.h"

#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>

namespace vzconventionalpage {

const char* const kStartCaption = "启动和登录";
const char* const kRemindCaption = "操作提醒";
const char* const kStartWithSystemText = "开机时自动启动Tavril";
const char* const kOpenWorkbenchText = "登录后自动打开客服工作台";
const char* const kClassificationText = "开启对话记录处理功能";
const QMargins kPageMargins(18, 13, 0, 0);
constexpr int kPageSpacing = 15;

} // namespace vzconventionalpage

CVZConventionalPanel::CVZConventionalPanel(QWidget* parent) : QFrame(parent)
{
    using namespace vzconventionalpage;
    setObjectName(QStringLiteral("settingsGeneralPage"));
    m_startCaption = new QLabel(vzsettingstyle::sectionCaption(tr(kStartCaption)), this);
    m_startCaption->setTextFormat(Qt::RichText);
    m_remindCaption = new QLabel(vzsettingstyle::sectionCaption(tr(kRemindCaption)), this);
    m_remindCaption->setTextFormat(Qt::RichText);
    m_startWithSystemBox = makeBox(kStartWithSystemText, "settingsStartWithSystem");
    m_openWorkbenchBox = makeBox(kOpenWorkbenchText, "settingsOpenWorkbench");
    m_classificationBox = makeBox(kClassificationText, "settingsClassification");

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPageMargins);
    column->setSpacing(kPageSpacing);
    // Each box as wide as its text: a click beside it is no click on it.
    column->addWidget(m_startCaption, 0, Qt::AlignLeft);
    column->addWidget(m_startWithSystemBox, 0, Qt::AlignLeft);
    column->addWidget(m_openWorkbenchBox, 0, Qt::AlignLeft);
    column->addWidget(m_remindCaption, 0, Qt::AlignLeft);
    column->addWidget(m_classificationBox, 0, Qt::AlignLeft);
    column->addStretch();
    setStyleSheet(QString::fromLatin1(vzsettingstyle::kCheckBoxStyle));

    connect(m_startWithSystemBox, &QCheckBox::toggled, this, &CVZConventionalPanel::signalAutoRunClerk);
    connect(m_openWorkbenchBox, &QCheckBox::toggled, this, &CVZConventionalPanel::signalAutoShow);
    connect(m_classificationBox, &QCheckBox::toggled, this, &CVZConventionalPanel::classificationRemind);
}

QCheckBox* CVZConventionalPanel::makeBox(const char* text, const char* objectName)
{
    auto* box = new QCheckBox(tr(text), this);
    box->setObjectName(QString::fromLatin1(objectName));
    box->setFocusPolicy(Qt::NoFocus);
    return box;
}

void CVZConventionalPanel::setStartWithSystem(bool on)
{
    m_startWithSystemBox->setChecked(on);
}

void CVZConventionalPanel::setOpenWorkbenchAfterLogin(bool on)
{
    m_openWorkbenchBox->setChecked(on);
}

void CVZConventionalPanel::setClassificationRemind(bool on)
{
    m_classificationBox->setChecked(on);
}
