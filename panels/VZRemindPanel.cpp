#include "VZRemindPanel.h"

#include "VZSystemSettingStyle.h"

#include <QLabel>
#include <QVBoxLayout>

namespace vzremindpage {

const char* const kCaption = "提醒设置";
const QMargins kPageMargins(18, 13, 18, 13);
constexpr int kPageSpacing = 10;

} // namespace vzremindpage

CVZRemindPanel::CVZRemindPanel(QWidget* parent) : QFrame(parent)
{
    using namespace vzremindpage;
    setObjectName(QStringLiteral("settingsRemindPage"));
    m_caption = new QLabel(vzsettingstyle::sectionCaption(tr(kCaption)), this);
    m_caption->setTextFormat(Qt::RichText);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPageMargins);
    column->setSpacing(kPageSpacing);
    column->addWidget(m_caption);
    column->addStretch();
}

void CVZRemindPanel::setReminderRow(int, const QString&, const QString&, bool, bool)
{
}
