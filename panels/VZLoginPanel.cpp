#include "VZLoginPanel.h"

#include "VZBubbleTipWidget.h"
#include "VZComboBox.h"
#include "VZOnlineClerkMainWindow.h"
#include "VZSkinObject.h"
#include "VZUIUtility.h"
#include "VZVisitorText.h"
#include "VZWindowBase.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSpacerItem>

#include <algorithm>

namespace {

const QSize kStatusBoxSize(42, 22);
constexpr int kFieldIconInset = 10;
constexpr int kGapWidth = 50;

enum EVZLoginPanelRow
{
    RowTopGap = 0,
    RowAccount = 1,
    RowAccountGap = 2,
    RowPassword = 3,
    RowPasswordGap = 4,
    RowOptions = 5,
    RowOptionsGap = 6,
    RowLoginButton = 7,
    RowLoginButtonGap = 8,
    RowErrorLine = 9,
    RowErrorLineGap = 10,
    RowStretch = 11,
};

// A gap row's height, and the least it gives way to when the form needs
// the room (an error of two lines above the window's grey band).
struct SVZLoginPanelGap
{
    int row;
    int height;
    int least;
};

const SVZLoginPanelGap kLoginPanelGaps[] = {
    {RowTopGap, 36, 14},     {RowAccountGap, 19, 19},    {RowPasswordGap, 22, 22},
    {RowOptionsGap, 22, 12}, {RowLoginButtonGap, 10, 6}, {RowErrorLineGap, 8, 0},
};

const char* const kAccountBoxStyle =
    "QComboBox::down-arrow{image: url(:/Skins/down_arrow.png);}QComboBox::drop-down{background: "
    "transparent;width:32px;}QComboBox {border: 1px solid rgba(109,194,240,50%);border-radius: 4px;padding: "
    "15px 32px 15px 38px;}QComboBox:hover {border: 1px solid #6dc2f0; border-radius: "
    "4px;}QComboBox:editable {background: #eaedf1;}";
const char* const kPasswordBoxStyle =
    "QLineEdit{background: #eaedf1; border: 1px solid rgba(109,194,240,50%);border-radius: 4px;padding: 15px "
    "3px 15px 38px;}QLineEdit:hover{border: 1px solid #6dc2f0; border-radius: 4px;}"
    // A small bullet: the sixteen of a remembered password fit the box.
    "QLineEdit{lineedit-password-character: 8226;}";
// Latin faces of the desktop's usual sans, in the order its font setup
// prefers them.
const char* const kLatinFaces[] = {"DejaVu Sans", "Bitstream Vera Sans", "Liberation Sans", "Arial",
                                   "Tahoma"};

bool isChineseFace(const QFontDatabase& fonts, const QString& family)
{
    const QList<QFontDatabase::WritingSystem> systems = fonts.writingSystems(family);
    for (QFontDatabase::WritingSystem cjk :
         {QFontDatabase::SimplifiedChinese, QFontDatabase::TraditionalChinese, QFontDatabase::Japanese,
          QFontDatabase::Korean}) {
        if (systems.contains(cjk))
            return true;
    }
    return false;
}

// The password's dots from a Latin face: under a Chinese locale the desktop
// gives a Chinese face first, whose bullet is a speck in a full-width cell.
// The placeholder's Chinese still comes from the Chinese face.
QFont passwordFont(const QFont& base)
{
    const QFontDatabase fonts;
    if (!isChineseFace(fonts, QFontInfo(base).family()))
        return base;
    const QStringList installed = fonts.families();
    QString latin;
    for (const char* face : kLatinFaces) {
        if (installed.contains(QString::fromLatin1(face))) {
            latin = QString::fromLatin1(face);
            break;
        }
    }
    for (int i = 0; latin.isEmpty() && i < installed.size(); ++i) {
        const QString& family = installed[i];
        if (fonts.writingSystems(family).contains(QFontDatabase::Latin) && !isChineseFace(fonts, family) &&
            !fonts.isFixedPitch(family))
            latin = family;
    }
    if (latin.isEmpty())
        return base;
    QFont font(base);
    font.setFamilies({latin});
    return font;
}

const char* const kLoginButtonStyle =
    "QPushButton{color: white;font-size:20px;font-weight:bold;border-width: 3px; border-image: "
    "url(:/Skins/login_btn_normal.png) stretch stretch;}QPushButton:hover{border-width: 3px; border-image: "
    "url(:/Skins/login_btn_hover.png) stretch stretch;}QPushButton:pressed{border-width: 3px; border-image: "
    "url(:/Skins/login_btn_pressed.png) stretch stretch;}";
const char* const kCheckBoxStyle =
    "QCheckBox{color:#105d79;}QCheckBox::indicator:unchecked {image: "
    "url(:/Skins/checkbox_normal.png);}QCheckBox::indicator:unchecked:hover {image: "
    "url(:/Skins/checkbox_over.png);}QCheckBox::indicator:checked{image: url(:/Skins/checkbox_check.png);}";
const char* const kStatusBoxStyle =
    "QComboBox{background-color:rgba(0%,0%,0%,0%);}QComboBox QAbstractItemView "
    "{margin-top: 0px;padding-bottom: 0px;}";
const char* const kErrorLineStyle = "QLabel{color: red;}";

// The icon inside a field, left and vertically centred; the field's left
// padding leaves it room.
void placeFieldIcon(QWidget* field, QLabel* icon)
{
    auto* row = new QHBoxLayout(field);
    row->setContentsMargins(kFieldIconInset, 0, 0, 0);
    row->addWidget(icon, 0, Qt::AlignLeft | Qt::AlignVCenter);
    row->addStretch(1);
}

} // namespace

CVZLoginPanel::CVZLoginPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName("loginPanel");
    createControls();
    setStyleSheet(CVZOnlineClerkMainWindow::scrollBarStyleSheet());
    layOut();
    connect(m_loginButton, &QPushButton::clicked, this, &CVZLoginPanel::onLoginClicked);
    connect(m_accountBox, &QComboBox::editTextChanged, this, &CVZLoginPanel::onUserAccountChange);
    connect(m_accountBox, &QComboBox::textActivated, this, &CVZLoginPanel::onUserAccountChange);
}

CVZLoginPanel::~CVZLoginPanel() = default;

void CVZLoginPanel::createControls()
{
    m_errorLine = new QLabel(this);
    m_errorLine->setObjectName("loginErrorLine");
    m_errorLine->setFixedWidth(kErrorLineWidth);
    m_errorLine->setStyleSheet(kErrorLineStyle);
    // Texts of the service: shown as written, never as markup.
    m_errorLine->setTextFormat(Qt::PlainText);

    m_accountBox = new QComboBox(this);
    m_accountBox->setObjectName("loginAccount");
    m_accountBox->setEditable(true);
    m_accountBox->setFixedSize(kFieldWidth, kFieldHeight);
    m_accountBox->lineEdit()->setMaxLength(kAccountMaxChars);
    m_accountBox->lineEdit()->setPlaceholderText(tr("请输入用户名"));
    m_accountBox->setItemDelegate(new CVZComboboxLoginItemDelegate(m_accountBox));
    m_accountBox->setMaxVisibleItems(kMaxVisibleAccounts);
    m_accountBox->setStyleSheet(kAccountBoxStyle);
    // A typed account stays typed: Return does not add it to the list.
    m_accountBox->setInsertPolicy(QComboBox::NoInsert);

    m_accountIcon = new QLabel(m_accountBox);
    m_accountIcon->setPixmap(CVZSkinObject::loadPicture(QStringLiteral(":/Skins/user_icon.png")));

    m_passwordEdit = new QLineEdit(this);
    m_passwordEdit->setObjectName("loginPassword");
    m_passwordEdit->setEchoMode(QLineEdit::Password);
    m_passwordEdit->setFixedSize(kFieldWidth, kFieldHeight);
    m_passwordEdit->setMaxLength(kPasswordMaxChars);
    m_passwordEdit->setPlaceholderText(tr("请输入密码"));
    m_passwordEdit->setStyleSheet(kPasswordBoxStyle);
    m_passwordEdit->setFont(passwordFont(m_passwordEdit->font()));
    m_passwordEdit->installEventFilter(this);

    m_passwordIcon = new QLabel(m_passwordEdit);
    m_passwordIcon->setPixmap(CVZSkinObject::loadPicture(QStringLiteral(":/Skins/pwd_icon.png")));

    m_loginButton = new QPushButton(tr("登  录"), this);
    m_loginButton->setObjectName("loginButton");
    m_loginButton->setFocusPolicy(Qt::NoFocus);
    m_loginButton->setFixedSize(kLoginButtonWidth, kLoginButtonHeight);
    m_loginButton->setStyleSheet(kLoginButtonStyle);

    m_autoLoginBox = new QCheckBox(tr("自动登录"), this);
    m_autoLoginBox->setObjectName("loginAutoLogin");
    m_autoLoginBox->setFocusPolicy(Qt::NoFocus);
    m_autoLoginBox->setStyleSheet(kCheckBoxStyle);

    m_rememberBox = new QCheckBox(tr("记住密码"), this);
    m_rememberBox->setObjectName("loginRememberPassword");
    m_rememberBox->setFocusPolicy(Qt::NoFocus);
    m_rememberBox->setStyleSheet(kCheckBoxStyle);

    m_statusBox = std::make_unique<QComboBox>();
    m_statusBox->setFixedSize(kStatusBoxSize);
    m_statusBox->setFocusPolicy(Qt::NoFocus);
    m_statusBox->setItemDelegate(new CVZComboBoxIconItemDelegate(m_statusBox.get()));
    m_statusBox->setStyleSheet(kStatusBoxStyle);
    m_statusBox->addItem(QIcon(QStringLiteral(":/Skins/status_online.png")), QString());
    m_statusBox->addItem(QIcon(QStringLiteral(":/Skins/status_busy.png")), QString());
    m_statusBox->addItem(QIcon(QStringLiteral(":/Skins/status_leave.png")), QString());
    m_statusBox->setItemData(0, tr("上线"), Qt::ToolTipRole);
    m_statusBox->setItemData(1, tr("忙碌"), Qt::ToolTipRole);
    m_statusBox->setItemData(2, tr("离开"), Qt::ToolTipRole);
}

void CVZLoginPanel::layOut()
{
    placeFieldIcon(m_accountBox, m_accountIcon);
    placeFieldIcon(m_passwordEdit, m_passwordIcon);

    auto* grid = new QGridLayout(this);
    // The window's lowest pixels are its grey band: the form ends above it.
    grid->setContentsMargins(0, 0, 0, CVZWindowBase::kButtonBandHeight + CVZWindowBase::kBandClearance);
    grid->setVerticalSpacing(0);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(4, 1);
    // The gaps lie under the fields' middle column: in the outer column their
    // width would push the form off the middle of the 305-pixel window.
    // A gap that gives way holds a spacer of its least height in the outer
    // column beside the one of its height.
    for (const SVZLoginPanelGap& gap : kLoginPanelGaps) {
        const bool yields = gap.least < gap.height;
        grid->addItem(new QSpacerItem(kGapWidth, gap.height, QSizePolicy::Minimum,
                                      yields ? QSizePolicy::Preferred : QSizePolicy::Minimum),
                      gap.row, 2);
        if (yields)
            grid->addItem(new QSpacerItem(0, gap.least, QSizePolicy::Minimum, QSizePolicy::Minimum), gap.row,
                          0);
    }
    grid->addWidget(m_accountBox, RowAccount, 1, 1, 3);
    grid->addWidget(m_passwordEdit, RowPassword, 1, 1, 3);
    grid->addWidget(m_rememberBox, RowOptions, 1);
    grid->addWidget(m_autoLoginBox, RowOptions, 2);
    grid->addWidget(m_loginButton, RowLoginButton, 1, 1, 3);
    grid->addWidget(m_errorLine, RowErrorLine, 1, 1, 3);
    grid->setRowStretch(RowStretch, 1);
}

bool CVZLoginPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_passwordEdit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            emit onLoginClicked();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CVZLoginPanel::addAccount(const QString& account)
{
    m_accountBox->addItem(account);
}

void CVZLoginPanel::clearAccounts()
{
    m_accountBox->clear();
}

QString CVZLoginPanel::account() const
{
    return m_accountBox->currentText();
}

void CVZLoginPanel::setAccountAndPassword(const QString& account, const QString& password)
{
    m_accountBox->setEditText(account);
    m_passwordEdit->setText(password);
}

QString CVZLoginPanel::password() const
{
    return m_passwordEdit->text();
}

void CVZLoginPanel::setPassword(const QString& password)
{
    m_passwordEdit->setText(password);
}

void CVZLoginPanel::clearPassword()
{
    m_passwordEdit->clear();
}

namespace {

// One line of text in width: a closing bracketed part (such as the error
// code the login window appends) stays whole and the message before it
// ends in "…"; without one the middle gives way.
QString elidedErrorLine(const QFontMetrics& metrics, const QString& line, int width)
{
    if (metrics.horizontalAdvance(line) <= width)
        return line;
    int open = -1;
    if (line.endsWith(QLatin1Char(')')))
        open = line.lastIndexOf(QLatin1Char('('));
    else if (line.endsWith(QChar(0xFF09)))
        open = line.lastIndexOf(QChar(0xFF08));
    if (open > 0) {
        const QString tail = line.mid(open);
        const int room = width - metrics.horizontalAdvance(tail);
        if (room >= width / 2)
            return metrics.elidedText(line.left(open), Qt::ElideRight, room) + tail;
    }
    return metrics.elidedText(line, Qt::ElideMiddle, width);
}

} // namespace

QString CVZLoginPanel::shownErrorText(const QFontMetrics& metrics, const QString& text, int width)
{
    const QString line = vzvisitortext::plainLine(text);
    if (metrics.horizontalAdvance(line) <= width)
        return line;
    int first = firstLineLength(metrics, line, width);
    // A bracketed part (the error code) that the break would split goes down
    // whole when the second line holds the rest.
    const int open =
        std::max(line.lastIndexOf(QLatin1Char('('), first - 1), line.lastIndexOf(QChar(0xFF08), first - 1));
    const QChar closing =
        open > 0 && line.at(open) == QChar(0xFF08) ? QChar(0xFF09) : QChar(QLatin1Char(')'));
    if (open > 0 && line.indexOf(closing, open) >= first &&
        metrics.horizontalAdvance(line.mid(open)) <= width)
        first = open;
    const auto [head, rest] = splitLineAt(line, first);
    return head + QLatin1Char('\n') + elidedErrorLine(metrics, rest, width);
}

void CVZLoginPanel::setErrorText(const QString& text)
{
    m_errorText = text;
    const QString shown = shownErrorText(m_errorLine->fontMetrics(), text, m_errorLine->width());
    m_errorLine->setText(shown);
    // A shortened text is there whole under the mouse.
    // Broken into lines, a text is still whole.
    const auto words = [](QString line) { return line.remove(QLatin1Char('\n')).remove(QLatin1Char(' ')); };
    m_errorLine->setToolTip(words(shown) == words(text) ? QString() : vzvisitortext::toolTip(text));
}

void CVZLoginPanel::showTip(const QPoint& global, const QString& text)
{
    CVZBubbleTipWidget::showTip(global, text);
}

bool CVZLoginPanel::rememberPassword() const
{
    return m_rememberBox->isChecked();
}

void CVZLoginPanel::setRememberPassword(bool remember)
{
    m_rememberBox->setChecked(remember);
}

bool CVZLoginPanel::autoLogin() const
{
    return m_autoLoginBox->isChecked();
}

void CVZLoginPanel::setAutoLogin(bool autoLogin)
{
    m_autoLoginBox->setChecked(autoLogin);
}

int CVZLoginPanel::setStatusIndex(int index)
{
    if (index < 0 || index > m_statusBox->count() - 1)
        return -1;
    m_statusBox->setCurrentIndex(index);
    return 0;
}

int CVZLoginPanel::loginStatus() const
{
    return m_statusBox->currentIndex() + 1;
}
