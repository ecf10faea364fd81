#include "VZLoginMessagePanel.h"

#include "VZButton.h"
#include "VZUIUtility.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>

namespace {

enum EVZMessagePanelOkSkin
{
    MessageOkNormal = 39,
    MessageOkHover = 40,
    MessageOkPressed = 41,
};

const QMargins kMessagePanelMargins(25, 5, 12, 8);
const QMargins kMessageTextMargins(5, 0, 0, 0);
constexpr int kMessageButtonSpacing = 20;

} // namespace

CVZLoginMessagePanel::CVZLoginMessagePanel(QWidget* parent) : QFrame(parent)
{
    setObjectName("loginMessagePanel");
    m_textLabel = new QLabel(this);
    m_textLabel->setObjectName("loginMessageText");
    m_textLabel->setWordWrap(true);
    m_textLabel->setTextFormat(Qt::RichText);
    m_textLabel->setOpenExternalLinks(false);
    m_textLabel->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    m_textLabel->setContentsMargins(kMessageTextMargins);

    m_okButton = new CVZButton(this, MessageOkNormal, MessageOkPressed, MessageOkHover);
    m_okButton->setObjectName("loginMessageOk");
    m_okButton->setButtonText(tr("确定"));

    auto* column = new QVBoxLayout(this);
    column->setSpacing(0);
    column->setContentsMargins(kMessagePanelMargins);
    auto* textRow = new QHBoxLayout;
    textRow->setContentsMargins(0, 0, 0, 0);
    textRow->setSpacing(0);
    textRow->addWidget(m_textLabel, 1, Qt::AlignLeft | Qt::AlignTop);
    column->addLayout(textRow);
    column->addStretch();
    auto* buttonRow = new QHBoxLayout;
    buttonRow->setSpacing(kMessageButtonSpacing);
    buttonRow->addStretch();
    buttonRow->addWidget(m_okButton, 0, Qt::AlignRight);
    column->addLayout(buttonRow);

    connect(m_okButton, &CVZButton::clicked, this, &CVZLoginMessagePanel::OnBtnOKClick);
    connect(m_textLabel, &QLabel::linkActivated, this, &CVZLoginMessagePanel::onLinkClicked);
}

CVZLoginMessagePanel::~CVZLoginMessagePanel() = default;

void CVZLoginMessagePanel::setText(const QString& text)
{
    m_textLabel->setText(text);
}

QString CVZLoginMessagePanel::text() const
{
    return m_textLabel->text();
}

void CVZLoginMessagePanel::onLinkClicked(const QString& link)
{
    openUrl(QUrl::fromEncoded(link.toUtf8()));
}
