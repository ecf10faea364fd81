#include "VZVisitorCardWidget.h"

#include "VZAttentionProductPanel.h"
#include "VZBoxFrame.h"
#include "VZButton.h"
#include "VZDialogInterfaces.h"
#include "VZModalRunner.h"
#include "VZSkinObject.h"
#include "VZSkinnedMessageBox.h"
#include "VZTitleBar.h"
#include "VZVisitorText.h"

#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegExp>
#include <QRegExpValidator>
#include <QShowEvent>
#include <QVBoxLayout>

#include <limits>

const char* const CVZVisitorCardWidget::kWindowTitle = "访客名片";
const char* const CVZVisitorCardWidget::kBoxTitle = "输入错误";
const char* const CVZVisitorCardWidget::kNameEmpty = "姓名不能为空!";

namespace vzvisitorcard {

const char* const kLabelFormat = "<font color=\"#256580\">%1</font>";
const char* const kRemarksLabel = "备注:";
const char* const kOkText = "确定";
const char* const kCancelText = "取消";

// Qt 4 regular expressions, case-sensitive: \d a digit, \w a letter, digit,
// mark or underscore of any script.
const char* const kDigitsPattern = "^[\\d]+$";
const char* const kTelephonePattern = "^[\\d]+[\\-]?[\\d]+$";
const char* const kFaxPattern = "^[\\d]{3,6}[-]?[\\d]{7,9}$";
const char* const kEmailPattern = "^\\w+([-+.]\\w+)*@\\w+([-.]\\w+)*\\.\\w+([-.]\\w+)*$";

// One line editor: its label, typing limit, pattern and the messages of its
// two checks (nullptr: no such check).
struct SVZCardField
{
    const char* label;
    bool translated; // "QQ:" and "MSN:" stand as they are
    int maxLength;
    const char* pattern;
    const char* tooLong;
    const char* badFormat;
};

const SVZCardField kFields[CVZVisitorCardWidget::FieldCount] = {
    {"姓名:", true, 30, nullptr, "姓名长度不能超过30个字符！", nullptr},
    {"手机:", true, 11, kDigitsPattern, "手机号码长度不能超过11个字符！", "手机号码格式错误！"},
    {"电话:", true, 15, kTelephonePattern, "电话号码长度不能超过15个字符！", "电话号码格式错误！"},
    {"传真:", true, 15, kFaxPattern, "传真号码长度不能超过15个字符！", "传真号码格式错误！"},
    {"QQ:", false, 12, kDigitsPattern, "QQ号码长度不能超过12个字符！", "QQ号码格式错误！"},
    {"MSN:", false, 50, kEmailPattern, "MSN长度不能超过50个字符！", "MSN格式错误！"},
    {"邮箱:", true, 50, kEmailPattern, "电子邮件地址长度不能超过50个字符！", "电子邮件地址格式错误！"},
    {"公司:", true, 100, nullptr, "公司长度不能超过100个字符！", nullptr},
    {"地址:", true, 100, nullptr, "联系地址长度不能超过100个字符！", nullptr},
};

// The grid: rows 0-3 hold two fields each, row 4 the address, row 5 the remarks.
struct SVZCardPlace
{
    int row;
    int column;
    int columnSpan;
};
const SVZCardPlace kPlaces[CVZVisitorCardWidget::FieldCount] = {
    {0, 0, 4}, {0, 5, 4}, {1, 0, 4}, {1, 5, 4}, {2, 0, 4}, {2, 5, 4}, {3, 0, 4}, {3, 5, 4}, {4, 0, 9},
};
constexpr int kRemarksRow = 5;
constexpr int kRemarksRowSpan = 2;
constexpr int kRemarksColumnSpan = 9;

constexpr int kButtonNormalId = 39;
constexpr int kButtonPressedId = 41;
constexpr int kButtonHoverId = 40;

// The fixed size holds the ten fields at the 12-pixel font the layout was
// made for; a larger desktop font would push the remarks under the strip.
constexpr int kFontPixelSize = 12;
constexpr int kOuterSpacing = 8;
constexpr int kOuterBottomMargin = 8;
constexpr int kGridMarginSide = 12;
constexpr int kGridMarginTop = 7;
constexpr int kGridSpacing = 10;
constexpr int kProductRowMargin = 1;
constexpr int kButtonRowRightMargin = 12;
constexpr int kButtonRowSpacing = 5;

const char* const kWindowStyle =
    "CVZVisitorCardWidget{border-width: 37px 3px 45px 3px;border-image: url(:/Skins/setting_bg.png) 37 3 "
    "45 3 stretch stretch;}";
const char* const kObjectNames[CVZVisitorCardWidget::FieldCount] = {
    "cardName", "cardMobile", "cardTelephone", "cardFax",     "cardQq",
    "cardMsn",  "cardEmail",  "cardCompany",   "cardAddress",
};

QString fromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

// A value of one line as it is shown for editing: the visitor wrote it, so
// controls show as blanks and bidirectional controls are left out (a name
// cannot read backwards); nothing is cut.
QString shownLine(const std::string& text)
{
    return vzvisitortext::plainLine(fromUtf8(text), std::numeric_limits<int>::max());
}

} // namespace vzvisitorcard

CVZVisitorCardWidget::CVZVisitorCardWidget(QWidget* parent) : CVZWindowBase(parent)
{
    using namespace vzvisitorcard;
    setObjectName(QStringLiteral("visitorCard"));
    m_labelFormat = QString::fromUtf8(kLabelFormat);
    setWindowTitle(tr(kWindowTitle));
    QFont cardFont = font();
    cardFont.setPixelSize(kFontPixelSize);
    setFont(cardFont);

    m_titleBar = new CVZTitleBar(this);
    m_titleBar->setFixedHeight(kTitleBarHeight);
    m_titleBar->setButtonFlags(m_titleBar->buttonFlags() &
                               ~(CVZTitleBar::kMinimize | CVZTitleBar::kMaximize));
    m_titleBar->initLayout();
    m_titleBar->setTitleIcon(m_skin->pixmap(kTitleIconId));

    for (int i = 0; i < FieldCount; ++i) {
        const SVZCardField& field = kFields[i];
        const QString text = field.translated ? tr(field.label) : QString::fromUtf8(field.label);
        auto* label = new QLabel(m_labelFormat.arg(text), this);
        label->setTextFormat(Qt::RichText);
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(kObjectNames[i]));
        edit->setMaxLength(field.maxLength);
        if (field.pattern != nullptr)
            edit->setValidator(
                new QRegExpValidator(QRegExp(QString::fromLatin1(field.pattern), Qt::CaseSensitive), edit));
        m_labels[static_cast<size_t>(i)] = label;
        m_editors[static_cast<size_t>(i)] = edit;
    }
    m_remarksLabel = new QLabel(m_labelFormat.arg(tr(kRemarksLabel)), this);
    m_remarksLabel->setTextFormat(Qt::RichText);
    m_remarksEdit = new QPlainTextEdit(this);
    m_remarksEdit->setObjectName(QStringLiteral("cardRemarks"));
    m_remarksEdit->setFixedHeight(kRemarksHeight);

    m_okButton = new CVZButton(this, kButtonNormalId, kButtonPressedId, kButtonHoverId);
    m_okButton->setObjectName(QStringLiteral("cardOk"));
    m_okButton->setButtonText(tr(kOkText));
    m_cancelButton = new CVZButton(this, kButtonNormalId, kButtonPressedId, kButtonHoverId);
    m_cancelButton->setObjectName(QStringLiteral("cardCancel"));
    m_cancelButton->setButtonText(tr(kCancelText));

    m_productPanel = new CVZAttentionProductPanel(nullptr); // placed (and owned) by the layout
    // Its own style sheet fixed its parts' fonts already: they take the
    // card's one by one.
    m_productPanel->setFont(cardFont);
    for (QWidget* part : m_productPanel->findChildren<QWidget*>())
        part->setFont(cardFont);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, kOuterBottomMargin);
    outer->setSpacing(kOuterSpacing);
    outer->addWidget(m_titleBar, 0, Qt::AlignTop);
    auto* grid = new QGridLayout;
    grid->setContentsMargins(kGridMarginSide, kGridMarginTop, kGridMarginSide, 0);
    grid->setSpacing(kGridSpacing);
    for (int i = 0; i < FieldCount; ++i) {
        const SVZCardPlace& place = kPlaces[i];
        grid->addWidget(m_labels[static_cast<size_t>(i)], place.row, place.column, Qt::AlignRight);
        grid->addWidget(m_editors[static_cast<size_t>(i)], place.row, place.column + 1, 1, place.columnSpan);
    }
    grid->addWidget(m_remarksLabel, kRemarksRow, 0, Qt::AlignRight | Qt::AlignTop);
    grid->addWidget(m_remarksEdit, kRemarksRow, 1, kRemarksRowSpan, kRemarksColumnSpan);
    outer->addLayout(grid);
    outer->addStretch();
    auto* productRow = new QHBoxLayout;
    productRow->setContentsMargins(kProductRowMargin, 0, kProductRowMargin, 0);
    productRow->addWidget(m_productPanel);
    outer->addLayout(productRow);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(0, 0, kButtonRowRightMargin, 0);
    buttonRow->setSpacing(kButtonRowSpacing);
    buttonRow->addStretch();
    buttonRow->addWidget(m_okButton);
    buttonRow->addWidget(m_cancelButton);
    addButtonBand(outer, buttonRow, kOuterBottomMargin);

    connect(m_okButton, &QPushButton::clicked, this, &CVZVisitorCardWidget::onOkBtnClicked);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_titleBar, &CVZTitleBar::closeWindow, this, &QDialog::reject);
    connect(m_titleBar, &CVZTitleBar::moveWindow, this, &CVZVisitorCardWidget::moveWindow);

    setStyleSheet(QString::fromLatin1(kWindowStyle) + vzboxframe::textFieldStyle());
    setFixedSize(kWidth, kHeight);
    setLargeCornerMask();
}

CVZVisitorCardWidget::~CVZVisitorCardWidget() = default;

void CVZVisitorCardWidget::showEvent(QShowEvent* event)
{
    CVZWindowBase::showEvent(event);
    // The strip's caption ends where the field captions end, its list starts
    // where the editors start.
    layout()->activate();
    QWidget* editor = m_editors[static_cast<size_t>(FieldAddress)];
    const int captionRight =
        m_productPanel->mapFrom(this, QPoint(m_remarksLabel->geometry().right() + 1, 0)).x();
    const int listLeft = m_productPanel->mapFrom(this, editor->geometry().topLeft()).x();
    m_productPanel->alignColumns(captionRight, listLeft);
}

int CVZVisitorCardWidget::exec()
{
    return runModal(*this);
}

void CVZVisitorCardWidget::clear()
{
    for (QLineEdit* edit : m_editors)
        edit->clear();
    m_remarksEdit->clear();
    m_productPanel->clear();
}

void CVZVisitorCardWidget::setVisitorCard(int code, TVZVisitorRefer visitor)
{
    if (code != CardReplyOk && code != CardReplyOkAlso)
        return;
    const SVZContactKey key = visitor->key();
    if (key == SVZContactKey())
        return;
    fillFromVisitor(*visitor);
    loadProducts(key);
}

void CVZVisitorCardWidget::fillFromVisitor(const CVZVisitor& visitor)
{
    using vzvisitorcard::fromUtf8;
    using vzvisitorcard::shownLine;
    editor(FieldName)->setText(shownLine(visitor.name()));
    editor(FieldMobile)->setText(shownLine(visitor.mobilePhone()));
    editor(FieldTelephone)->setText(shownLine(visitor.telephone()));
    editor(FieldFax)->setText(shownLine(visitor.faxNumber()));
    editor(FieldQq)->setText(shownLine(visitor.qq()));
    editor(FieldMsn)->setText(shownLine(visitor.msn()));
    editor(FieldEmail)->setText(shownLine(visitor.email()));
    editor(FieldCompany)->setText(shownLine(visitor.company()));
    editor(FieldAddress)->setText(shownLine(visitor.address()));
    m_remarksEdit->setPlainText(fromUtf8(visitor.remarks()));
    // A long value shows from its start.
    for (QLineEdit* edit : m_editors)
        edit->setCursorPosition(0);
}

void CVZVisitorCardWidget::loadProducts(const SVZContactKey& key)
{
    if (m_handler == nullptr)
        return;
    std::vector<CVZProduct> company;
    std::vector<CVZProduct> visitor;
    m_handler->visitorCardProducts(key.id, company, visitor);
    if (company.empty())
        return;
    // A later answer for the same opening replaces the strip: appended, every
    // product would be listed twice.
    m_productPanel->clear();
    m_productPanel->setProducts(company, visitor);
}

QString CVZVisitorCardWidget::fieldText(EVZField field) const
{
    return editor(field)->text().trimmed();
}

QString CVZVisitorCardWidget::visitorName() const
{
    return fieldText(FieldName);
}
QString CVZVisitorCardWidget::mobilePhone() const
{
    return fieldText(FieldMobile);
}
QString CVZVisitorCardWidget::telephone() const
{
    return fieldText(FieldTelephone);
}
QString CVZVisitorCardWidget::faxNumber() const
{
    return fieldText(FieldFax);
}
QString CVZVisitorCardWidget::qq() const
{
    return fieldText(FieldQq);
}
QString CVZVisitorCardWidget::msn() const
{
    return fieldText(FieldMsn);
}
QString CVZVisitorCardWidget::email() const
{
    return fieldText(FieldEmail);
}
QString CVZVisitorCardWidget::company() const
{
    return fieldText(FieldCompany);
}
QString CVZVisitorCardWidget::address() const
{
    return fieldText(FieldAddress);
}
QString CVZVisitorCardWidget::remarks() const
{
    return m_remarksEdit->toPlainText().trimmed();
}

std::vector<CVZProduct>* CVZVisitorCardWidget::attentionProducts()
{
    return m_productPanel->checkedProducts();
}

QString CVZVisitorCardWidget::firstFailure() const
{
    using namespace vzvisitorcard;
    if (visitorName().isEmpty())
        return tr(kNameEmpty);
    for (int i = 0; i < FieldCount; ++i) {
        const SVZCardField& field = kFields[i];
        // Lengths in UTF-16 units, as the editors count them.
        const QString text = fieldText(static_cast<EVZField>(i));
        if (text.length() > field.maxLength)
            return tr(field.tooLong);
        if (field.pattern != nullptr && !text.isEmpty() &&
            !QRegExp(QString::fromLatin1(field.pattern), Qt::CaseSensitive).exactMatch(text))
            return tr(field.badFormat);
    }
    return QString();
}

bool CVZVisitorCardWidget::checkInput()
{
    const QString failure = firstFailure();
    if (failure.isEmpty())
        return true;
    CVZMessageBox box(tr(kBoxTitle), failure, CVZMessageBox::kOk, this);
    box.exec();
    return false;
}

void CVZVisitorCardWidget::onOkBtnClicked()
{
    if (checkInput())
        accept();
}

void CVZVisitorCardWidget::moveWindow(int dx, int dy)
{
    move(pos() + QPoint(dx, dy));
}
