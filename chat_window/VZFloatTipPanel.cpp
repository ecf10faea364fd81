#include "VZFloatTipPanel.h"

#include "VZButton.h"
#include "VZSkinObject.h"
#include "VZTimer.h"
#include "VZUIUtility.h"

#include <QHBoxLayout>
#include <QLabel>

namespace {
// The three 9 x 9 rows of "float_tip_close", in the order normal, pressed, hover.
constexpr int kFloatTipCloseNormalId = 137;
constexpr int kFloatTipClosePressedId = 139;
constexpr int kFloatTipCloseHoverId = 138;
const char* const kFloatTipIcon = "Tip_Remind.png";
const char* const kFloatTipStyle =
    "CVZFloatTipPanel{border:1px solid #367b9c;border-top:none;border-bottom:none;"
    "background-color : #cffef1;}";
} // namespace

class CVZFloatTipPanel::CTipTimer : public CVZTimer
{
public:
    explicit CTipTimer(CVZFloatTipPanel* owner) : m_owner(owner) {}
    void onTimer() override { m_owner->onTimerOutEvent(); }

private:
    CVZFloatTipPanel* m_owner; // owns this timer
};

CVZFloatTipPanel::CVZFloatTipPanel(QWidget* parent)
    : QFrame(parent), m_timer(std::make_unique<CTipTimer>(this)), m_label(new QLabel(this)),
      m_closeButton(
          new CVZButton(this, kFloatTipCloseNormalId, kFloatTipClosePressedId, kFloatTipCloseHoverId)),
      m_skin(CVZSkinObject::instance())
{
    m_label->setObjectName(QStringLiteral("floatTipText"));
    m_closeButton->setObjectName(QStringLiteral("floatTipClose"));
    m_label->setTextFormat(Qt::RichText);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(3, 0, 5, 0);
    layout->setSpacing(0);
    layout->addWidget(m_label, 1);
    layout->addWidget(m_closeButton, 0, Qt::AlignRight);
    connect(m_closeButton, &QAbstractButton::clicked, this, &CVZFloatTipPanel::onCloseEvent);
    setFixedHeight(kHeight);
    setStyleSheet(QString::fromLatin1(kFloatTipStyle));
}

CVZFloatTipPanel::~CVZFloatTipPanel() = default;

void CVZFloatTipPanel::showTip(const QString& text)
{
    m_timerActive = m_timer->start(kShowPeriodMs);
    const QString icon = uiSkinFolder() + QLatin1String(kFloatTipIcon);
    m_label->setText(QStringLiteral("<img src=\"%1\"/><font color=\"#357791\">%2</font>")
                         .arg(htmlAttributeEscaped(icon), htmlEscaped(text)));
    if (!isVisible())
        show();
}

void CVZFloatTipPanel::onTimerOutEvent()
{
    stopAndHide();
}

void CVZFloatTipPanel::onCloseEvent()
{
    stopAndHide();
}

void CVZFloatTipPanel::stopAndHide()
{
    if (m_timerActive) {
        m_timer->stop();
        m_timerActive = false;
    }
    hide();
}
