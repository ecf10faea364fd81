#include "VZLoginingPanel.h"

#include "VZSkinObject.h"
#include "VZWindowBase.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace {

// The cancel button ends above the window's grey band, as the form does.
constexpr int kLoginingBottomMargin = CVZWindowBase::kButtonBandHeight + CVZWindowBase::kBandClearance;
constexpr int kLoginingRowSpacing = 19;

const char* const kCancelButtonStyle =
    "QPushButton{color: white;font-size:20px;font-weight:bold;border-width: 3px; border-image: "
    "url(:/Skins/cancel_normal.png) stretch stretch;}QPushButton:hover{border-width: 3px; border-image: "
    "url(:/Skins/cancel_hover.png) stretch stretch;}QPushButton:pressed{border-width: 3px; border-image: "
    "url(:/Skins/cancel_pressed.png) stretch stretch;}";

} // namespace

CVZLoginingPanel::CVZLoginingPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName("loginingPanel");
    m_animation = new QLabel(this);
    m_movie = CVZSkinObject::playAnimation(m_animation, QStringLiteral(":/Skins/login_log.gif"));

    m_textLabel = new QLabel(this);
    m_textLabel->setObjectName("loginingText");
    m_textLabel->setTextFormat(Qt::RichText);
    m_textLabel->setText(QStringLiteral("<font color=\"#105d79\">%1</font>").arg(tr("正在登录中,请稍候")));

    m_cancelButton = new QPushButton(tr("取 消"), this);
    m_cancelButton->setObjectName("loginCancelButton");
    m_cancelButton->setFocusPolicy(Qt::NoFocus);
    m_cancelButton->setFixedSize(kCancelWidth, kCancelHeight);
    m_cancelButton->setStyleSheet(kCancelButtonStyle);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, kLoginingBottomMargin);
    grid->setVerticalSpacing(kLoginingRowSpacing);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(4, 1);
    // The rows share the page's height: the wheel stands at the foot of its
    // row and the text at the head of its own, so the two read as one.
    grid->addWidget(m_animation, 0, 1, 1, 3, Qt::AlignHCenter | Qt::AlignBottom);
    grid->addWidget(m_textLabel, 1, 1, 1, 3, Qt::AlignHCenter | Qt::AlignTop);
    grid->addWidget(m_cancelButton, 2, 1, 1, 3, Qt::AlignCenter);

    connect(m_cancelButton, &QPushButton::clicked, this, &CVZLoginingPanel::onCancelClicked);
}

CVZLoginingPanel::~CVZLoginingPanel() = default;
