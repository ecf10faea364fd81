#include "VZButtonBox.h"

#include "VZPushButton.h"
#include "VZServiceRequests.h"
#include "VZSkinObject.h"
#include "VZUIUtility.h"

#include <QCursor>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QUrl>

namespace {
// Skin ids in the order normal, pressed, hover, disabled.
constexpr int kEndChatIds[] = {39, 41, 40, 42};
constexpr int kSendKeyIds[] = {47, 49, 48, 50};
constexpr int kSendIds[] = {43, 45, 44, 46};

CVZPushButton* skinnedButton(QWidget* parent, const int (&ids)[4])
{
    return new CVZPushButton(parent, ids[0], ids[1], ids[2], ids[3]);
}
} // namespace

CVZButtonBox::CVZButtonBox(QWidget* parent) : QWidget(parent), m_skin(CVZSkinObject::instance())
{
    m_endChat = skinnedButton(this, kEndChatIds);
    m_endChat->setButtonText(tr("结束对话"));
    m_sendKey = skinnedButton(this, kSendKeyIds);
    m_send = skinnedButton(this, kSendIds);
    m_send->setButtonText(tr("发送(S)"));
    m_advert = new QLabel();

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_advert->setContentsMargins(10, 0, 0, 0);
    outer->addWidget(m_advert, 0, Qt::AlignLeft);
    outer->addWidget(m_endChat, 0, Qt::AlignRight);
    auto* sendPair = new QHBoxLayout();
    sendPair->setContentsMargins(0, 0, 0, 0);
    sendPair->setSpacing(0);
    sendPair->addWidget(m_send);
    sendPair->addWidget(m_sendKey);
    outer->addLayout(sendPair);

    connect(m_endChat, &QPushButton::clicked, this, &CVZButtonBox::OnEndChattingButtonClicked);
    connect(m_send, &QPushButton::clicked, this, &CVZButtonBox::OnSendButtonClicked);
    connect(m_sendKey, &QPushButton::clicked, this, &CVZButtonBox::onChangeKeyButtonClickEvent);
    connect(m_advert, &QLabel::linkActivated, this, &CVZButtonBox::onAdverttClickEvent);
}

void CVZButtonBox::setButtonsDisabled(bool disabled)
{
    m_endChat->setDisabled(disabled);
    m_send->setDisabled(disabled);
    m_sendKey->setDisabled(disabled);
}

int CVZButtonBox::setAdvert(const SVZAdvertInfo& advert)
{
    if (advert.adLinkUrl.empty() || advert.adContent.empty()) {
        m_advert->setToolTip(QString());
        m_advert->setText(QString());
        m_link.clear();
        return 1;
    }
    m_link = QString::fromLatin1(advert.adLinkUrl.data(), static_cast<int>(advert.adLinkUrl.size()));
    m_advert->setToolTip(formatToolTipText(QString::fromStdString(advert.adTitle)));
    const QString shown =
        QFontMetrics(m_advert->font())
            .elidedText(QString::fromStdString(advert.adContent), Qt::ElideRight, kAdvertWidth);
    // Both texts come from the service: the label shows them, never their markup.
    m_advert->setText(QStringLiteral("<a href=\"%1\"><font color =\"#f1f0ad\"><b>%2</b></font></a>")
                          .arg(htmlAttributeEscaped(m_link), htmlEscaped(shown)));
    return 0;
}

void CVZButtonBox::onChangeKeyButtonClickEvent()
{
    emit OnChangeKeyButtonClicked(QCursor::pos());
}

void CVZButtonBox::onAdverttClickEvent()
{
    if (m_link.isEmpty()) {
        return;
    }
    // The stored link is the service's 8-bit text, read as UTF-8.
    openUrl(QUrl(QString::fromUtf8(m_link.toLatin1())));
}
