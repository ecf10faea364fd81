#include "VZChatToolBarButtonBox.h"

#include "VZCombinButton.h"
#include "VZPushButton.h"

#include <QHBoxLayout>
#include <QMenu>

namespace {

const char* const kButtonBoxSendFileTip = "发送文件";
const char* const kButtonBoxTransferTip = "转接客服";
const char* const kButtonBoxBlockTip = "屏蔽访客";
const char* const kButtonBoxUnblockTip = "解除屏蔽";
const char* const kButtonBoxFrequentFile = "常用文件";
const char* const kButtonBoxLocalFile = "本地文件";

} // namespace

CVZChatToolBarButtonBox::CVZChatToolBarButtonBox(QWidget* parent)
    : QFrame(parent),
      m_sendFile(new CVZCombinButton(kSendFileLeftNormal, kSendFileLeftPressed, kSendFileLeftActive,
                                     kSendFileLeftHover, kSendFileLeftDisabled, kSendFileRightNormal,
                                     kSendFileRightPressed, kSendFileRightActive, kSendFileRightHover,
                                     kSendFileRightDisabled, this)),
      m_transfer(
          new CVZPushButton(this, kTransferNormal, kTransferPressed, kTransferHover, kTransferDisabled)),
      m_block(new CVZPushButton(this, kBlockNormal, kBlockPressed, kBlockHover, kBlockDisabled)),
      m_unblock(new CVZPushButton(this, kUnblockNormal, kUnblockPressed, kUnblockHover, kUnblockDisabled)),
      m_fileMenu(new QMenu(this)), m_frequentFileAction(m_fileMenu->addAction(tr(kButtonBoxFrequentFile))),
      m_localFileAction(m_fileMenu->addAction(tr(kButtonBoxLocalFile)))
{
    setObjectName(QStringLiteral("chatToolBarButtonBox"));
    m_sendFile->setObjectName(QStringLiteral("chatSendFileButton"));
    m_transfer->setObjectName(QStringLiteral("chatTransferButton"));
    m_block->setObjectName(QStringLiteral("chatBlockButton"));
    m_unblock->setObjectName(QStringLiteral("chatUnblockButton"));
    m_unblock->hide();

    m_sendFile->setToolTip(tr(kButtonBoxSendFileTip));
    m_transfer->setToolTip(tr(kButtonBoxTransferTip));
    m_block->setToolTip(tr(kButtonBoxBlockTip));
    m_unblock->setToolTip(tr(kButtonBoxUnblockTip));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_sendFile);
    layout->addSpacing(kButtonSpacing);
    layout->addWidget(m_transfer);
    layout->addSpacing(kButtonSpacing);
    layout->addWidget(m_block);
    layout->addWidget(m_unblock);
    layout->addStretch();

    connect(m_sendFile, &CVZCombinButton::signalLeftButtonClick, this,
            &CVZChatToolBarButtonBox::OnSendFileButtonClicked);
    connect(m_sendFile, &CVZCombinButton::signalRightButtonClick, this, &CVZChatToolBarButtonBox::onShowMenu);
    connect(m_transfer, &QPushButton::clicked, this, &CVZChatToolBarButtonBox::OnTransferButtonClicked);
    connect(m_block, &QPushButton::clicked, this, &CVZChatToolBarButtonBox::onShieldedButtonEvent);
    connect(m_unblock, &QPushButton::clicked, this, &CVZChatToolBarButtonBox::onEnabledButtonEvent);
    connect(m_frequentFileAction, &QAction::triggered, this,
            &CVZChatToolBarButtonBox::OnSendFrequentFileClicked);
    connect(m_localFileAction, &QAction::triggered, this, &CVZChatToolBarButtonBox::OnSendLocalFileClicked);
}

void CVZChatToolBarButtonBox::setButtonsDisabled(bool disabled)
{
    m_sendFile->setDisabled(disabled);
    m_transfer->setDisabled(disabled);
    m_block->setDisabled(disabled);
    m_unblock->setDisabled(disabled);
}

void CVZChatToolBarButtonBox::setShieldedState(bool shielded)
{
    m_block->setVisible(!shielded);
    m_unblock->setVisible(shielded);
}

void CVZChatToolBarButtonBox::onShieldedButtonEvent()
{
    emit OnShieldedButtonClicked();
}

void CVZChatToolBarButtonBox::onEnabledButtonEvent()
{
    emit OnEnabledButtonClicked();
}

void CVZChatToolBarButtonBox::onShowMenu()
{
    if (m_fileMenu == nullptr)
        return;
    const QPoint underButton(m_sendFile->x(), m_sendFile->y() + m_sendFile->height());
    m_fileMenu->popup(mapToGlobal(underButton));
}
