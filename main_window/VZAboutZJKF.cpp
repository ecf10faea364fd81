#include "VZAboutZJKF.h"

#include "VZButton.h"
#include "VZSkinObject.h"
#include "VZTitleBar.h"
#include "VZUIUtility.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QVBoxLayout>

namespace {

const char* const kAboutPicture = ":/Skins/aboutzjkf.png";
const char* const kAboutStyleSheet =
    "CVZAboutZJKF{border-width: 2px;border-image: url(:/Skins/login_background.png) "
    "2 2 2 2 stretch stretch;}";
const char* const kVersionFormat = "<font color=\"#156393\">%1：%2</font>";
constexpr int kAboutBottomMargin = 8;
constexpr int kTitleLeftMargin = 2;
constexpr int kPictureSideMargin = 1;
constexpr int kVersionLeft = 10;
constexpr int kVersionRight = 8;
constexpr int kVersionBottom = 5;
constexpr int kButtonRightMargin = 8;

} // namespace

CVZAboutZJKF::CVZAboutZJKF(QWidget* parent)
    : CVZWindowBase(parent), m_titleBar(new CVZTitleBar(this)), m_picture(new QLabel(this)),
      m_versionLabel(new QLabel(this)), m_okButton(new CVZButton(this, kOkNormal, kOkPressed, kOkHover))
{
    setObjectName(QStringLiteral("aboutBox"));
    m_okButton->setObjectName(QStringLiteral("aboutOkButton"));
    m_versionLabel->setObjectName(QStringLiteral("aboutVersion"));
    const QString title = tr("关于Tavril");
    // The box draws its own title bar.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setWindowIcon(QIcon(m_skin->pixmap(kWindowIcon)));
    setWindowTitle(title);

    m_titleBar->setFixedHeight(kTitleBarHeight);
    m_titleBar->initLayout();
    m_titleBar->setButtonFlags(CVZTitleBar::kClose);
    m_titleBar->setTitleIcon(m_skin->pixmap(kTitleIcon));
    m_titleBar->setTitleText(title);

    m_picture->setPixmap(CVZSkinObject::loadPicture(QString::fromLatin1(kAboutPicture)));

    // Links of the label leave through the shell, http and https only.
    m_versionLabel->setOpenExternalLinks(false);
    m_versionLabel->setTextFormat(Qt::RichText);
    connect(m_versionLabel, &QLabel::linkActivated, this, [](const QString& link) { openUrl(QUrl(link)); });
    m_versionLabel->setText(QString::fromUtf8(kVersionFormat).arg(tr("版本"), htmlEscaped(exeFileVersion())));

    m_okButton->setButtonText(tr("确定"));

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, kAboutBottomMargin);

    auto* titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(kTitleLeftMargin, 0, 0, 0);
    titleRow->addWidget(m_titleBar);
    layout->addLayout(titleRow);

    auto* pictureRow = new QHBoxLayout;
    pictureRow->setContentsMargins(kPictureSideMargin, 0, kPictureSideMargin, 0);
    pictureRow->addWidget(m_picture);
    layout->addLayout(pictureRow);

    auto* versionRow = new QVBoxLayout;
    versionRow->setContentsMargins(kVersionLeft, 0, kVersionRight, kVersionBottom);
    versionRow->addWidget(m_versionLabel);
    layout->addLayout(versionRow, 1);

    auto* buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(0, 0, kButtonRightMargin, 0);
    buttonRow->addWidget(m_okButton, 0, Qt::AlignRight | Qt::AlignVCenter);
    layout->addLayout(buttonRow);

    connect(m_okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_titleBar, &CVZTitleBar::closeWindow, this, &QDialog::accept);
    connect(m_titleBar, &CVZTitleBar::moveWindow, this, &CVZAboutZJKF::moveWindow);
    setStyleSheet(QString::fromLatin1(kAboutStyleSheet));
    setFixedSize(kWidth, kHeight);
    setLargeCornerMask();
}

void CVZAboutZJKF::moveWindow(int dx, int dy)
{
    if (pos() == QPoint(0, 0))
        return;
    move(pos() + QPoint(dx, dy));
}
