#include "VZChatFontToolBar.h"

#include "VZComboBox.h"
#include "VZPushButton.h"
#include "VZSkinObject.h"

#include <QAbstractItemView>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QIcon>
#include <QLocale>
#include <QSpacerItem>

#include <fontconfig/fontconfig.h>

#include <memory>

namespace {
// Skin ids in the button's order: normal, pressed, hover, disabled.
struct SVZFontToolIds
{
    int normal, pressed, hover, disabled;
};
constexpr SVZFontToolIds kFontBoldIds{121, 123, 122, 124};
constexpr SVZFontToolIds kFontItalicIds{129, 131, 130, 132};
constexpr SVZFontToolIds kFontUnderlineIds{125, 127, 126, 128};
constexpr SVZFontToolIds kFontColorIds{133, 135, 134, 136};

const char* const kFontToolBarStyle =
    "CVZChatFontToolBar{border:1px solid #367b9c;border-top:none;border-bottom:"
    "none;background-color : #dff0f8;}";

CVZPushButton* fontToolButton(QWidget* parent, const SVZFontToolIds& ids)
{
    return new CVZPushButton(parent, ids.normal, ids.pressed, ids.hover, ids.disabled);
}
} // namespace

CVZChatFontToolBar::CVZChatFontToolBar(QWidget* parent)
    : QFrame(parent), m_skin(CVZSkinObject::instance()), m_boldButton(fontToolButton(this, kFontBoldIds)),
      m_italicButton(fontToolButton(this, kFontItalicIds)),
      m_underlineButton(fontToolButton(this, kFontUnderlineIds)),
      m_colorButton(fontToolButton(this, kFontColorIds)), m_familyCombo(createComboBox(this)),
      m_sizeCombo(createComboBox(this))
{
    m_familyCombo->setObjectName(QStringLiteral("chatFontFamily"));
    m_sizeCombo->setObjectName(QStringLiteral("chatFontSize"));
    m_boldButton->setObjectName(QStringLiteral("chatFontBold"));
    m_italicButton->setObjectName(QStringLiteral("chatFontItalic"));
    m_underlineButton->setObjectName(QStringLiteral("chatFontUnderline"));
    m_colorButton->setObjectName(QStringLiteral("chatFontColor"));

    m_familyCombo->setEditable(false);
    m_sizeCombo->setEditable(false);
    m_sizeCombo->setFixedWidth(kSizeWidth);
    for (const QString& family : QFontDatabase().families(QFontDatabase::SimplifiedChinese))
        m_familyCombo->addItem(QIcon(), family);
    // The family box is as wide as its longest name needs ("Noto Sans CJK
    // SC" and the like), within bounds; the list is at least as wide.
    m_familyCombo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_familyCombo->setFixedWidth(qBound(kFamilyWidth, m_familyCombo->sizeHint().width(), kFamilyMaxWidth));
    m_familyCombo->view()->setMinimumWidth(m_familyCombo->width());
    for (int size = kSmallestSize; size <= kLargestSize; ++size)
        m_sizeCombo->addItem(QString::number(size));

    m_boldButton->setToolTip(tr("加粗"));
    m_italicButton->setToolTip(tr("斜体"));
    m_underlineButton->setToolTip(tr("下划线"));
    // Left untranslated, as the bar has always had it.
    m_colorButton->setToolTip(QStringLiteral("颜色"));
    m_boldButton->setCheckable(true);
    m_italicButton->setCheckable(true);
    m_underlineButton->setCheckable(true);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(5, 0, 0, 0);
    layout->setSpacing(3);
    layout->addWidget(m_familyCombo);
    layout->addWidget(m_sizeCombo);
    layout->addWidget(m_boldButton);
    layout->addWidget(m_italicButton);
    layout->addWidget(m_underlineButton);
    layout->addWidget(m_colorButton);
    // Shrinks below the bar's first width, as in the chat tools row.
    layout->addItem(new QSpacerItem(width(), 0, QSizePolicy::Expanding, QSizePolicy::Minimum));

    connect(m_familyCombo, &QComboBox::textActivated, this, &CVZChatFontToolBar::onFontName);
    connect(m_sizeCombo, &QComboBox::textActivated, this, &CVZChatFontToolBar::onFontSelectSize);
    connect(m_boldButton, &QAbstractButton::toggled, this, &CVZChatFontToolBar::onFontBold);
    connect(m_italicButton, &QAbstractButton::toggled, this, &CVZChatFontToolBar::onItalic);
    connect(m_underlineButton, &QAbstractButton::toggled, this, &CVZChatFontToolBar::onUnderLine);
    connect(m_colorButton, &QAbstractButton::clicked, this, &CVZChatFontToolBar::onFontColor);

    setStyleSheet(QString::fromLatin1(kFontToolBarStyle));
    hide();
}

void CVZChatFontToolBar::onFontSelectSize(const QString& text)
{
    emit onFontSize(text.toInt(nullptr, 10));
}

void CVZChatFontToolBar::setBoldChecked(bool checked)
{
    m_boldButton->setChecked(checked);
}

void CVZChatFontToolBar::setItalicChecked(bool checked)
{
    m_italicButton->setChecked(checked);
}

void CVZChatFontToolBar::setUnderlineChecked(bool checked)
{
    m_underlineButton->setChecked(checked);
}

QString CVZChatFontToolBar::standInFamily(const QString& face, const QString& localeName)
{
    // Fontconfig's language tags: "zh-tw" for the locale "zh_TW.UTF-8".
    const QString language = localeName.section('.', 0, 0).section('@', 0, 0).replace('_', '-').toLower();
    const std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(FcPatternCreate(),
                                                                          FcPatternDestroy);
    if (!pattern)
        return QString();
    const QByteArray faceBytes = face.toUtf8();
    const QByteArray languageBytes = language.toUtf8();
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(faceBytes.constData()));
    if (!language.isEmpty() && language != "c")
        FcPatternAddString(pattern.get(), FC_LANG,
                           reinterpret_cast<const FcChar8*>(languageBytes.constData()));
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    const std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> match(
        FcFontMatch(nullptr, pattern.get(), &result), FcPatternDestroy);
    FcChar8* family = nullptr;
    if (!match || FcPatternGetString(match.get(), FC_FAMILY, 0, &family) != FcResultMatch ||
        family == nullptr)
        return QString();
    return QString::fromUtf8(reinterpret_cast<const char*>(family));
}

void CVZChatFontToolBar::setCurrentFont(const QString& family, int size)
{
    int familyIndex = m_familyCombo->findText(family, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (familyIndex < 0 && !QFontDatabase().families().contains(family, Qt::CaseInsensitive))
        familyIndex = m_familyCombo->findText(standInFamily(family, QLocale().name()),
                                              Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (familyIndex >= 0)
        m_familyCombo->setCurrentIndex(familyIndex);
    const int sizeIndex =
        m_sizeCombo->findText(QString::number(size), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (sizeIndex >= 0)
        m_sizeCombo->setCurrentIndex(sizeIndex);
}
