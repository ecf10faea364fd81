#include "VZWebControlBar.h"

#include "VZButton.h"
#include "VZSkinObject.h"
#include "VZUIUtility.h"

#include <QHBoxLayout>
#include <QLabel>

namespace {

const char* const kBarStyleSheet =
    "CVZWebControlBar{background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1,"
    "stop: 0 #E0E0E0, stop: 1 #FFFFFF);}";
constexpr int kBarSpacing = 2;
constexpr int kLeadingSpace = 10;
constexpr int kBeforeHomeSpace = 10;
constexpr int kAfterHomeSpace = 15;

} // namespace

CVZWebControlBar::CVZWebControlBar(QWidget* parent)
    : QFrame(parent), m_skin(CVZSkinObject::instance()),
      m_back(new CVZButton(this, kBackNormal, kBackPressed, kBackHover)),
      m_next(new CVZButton(this, kNextNormal, kNextPressed, kNextHover)),
      m_refresh(new CVZButton(this, kRefreshNormal, kRefreshPressed, kRefreshHover)),
      m_home(new CVZButton(this, kHomeNormal, kHomePressed, kHomeHover)), m_message(new QLabel(this))
{
    setObjectName(QStringLiteral("webControlBar"));
    m_back->setObjectName(QStringLiteral("webBack"));
    m_next->setObjectName(QStringLiteral("webNext"));
    m_refresh->setObjectName(QStringLiteral("webRefresh"));
    m_home->setObjectName(QStringLiteral("webHome"));
    m_message->setObjectName(QStringLiteral("webMessage"));
    setFixedHeight(kHeight);
    // Links of the message leave through the shell, http and https only.
    m_message->setOpenExternalLinks(false);
    m_message->setTextFormat(Qt::RichText);
    connect(m_message, &QLabel::linkActivated, this, [](const QString& link) { openUrl(QUrl(link)); });

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kBarSpacing);
    layout->addSpacing(kLeadingSpace);
    layout->addWidget(m_back);
    layout->addWidget(m_next);
    layout->addWidget(m_refresh);
    layout->addSpacing(kBeforeHomeSpace);
    layout->addWidget(m_home);
    layout->addSpacing(kAfterHomeSpace);
    layout->addStretch();
    layout->addWidget(m_message);

    connect(m_back, &QPushButton::clicked, this, &CVZWebControlBar::onBackButtonClick);
    connect(m_next, &QPushButton::clicked, this, &CVZWebControlBar::onNextButtonClick);
    connect(m_refresh, &QPushButton::clicked, this, &CVZWebControlBar::onRefreshButtonClick);
    connect(m_home, &QPushButton::clicked, this, &CVZWebControlBar::onHomeButtonClick);
    setStyleSheet(QString::fromLatin1(kBarStyleSheet));
}

void CVZWebControlBar::setMessage(const QString& text)
{
    if (text.isEmpty()) {
        m_message->clear();
        return;
    }
    m_message->setText(QStringLiteral("<font color=\"red\" >%1</font>").arg(text));
}
