// The visitor card on its own: its window and fields as the clerk sees them,
// the checks of 确定 in the order of the fields with their texts, filling
// from the core's answer and the product strip with its check boxes.
#include "../main_window/main_window_fakes.h"
#include "../main_window/store_fixture.h"

#include "VZAttentionProductPanel.h"
#include "VZButton.h"
#include "VZModalRunner.h"
#include "VZProductListModel.h"
#include "VZSkinnedMessageBox.h"
#include "VZTitleBar.h"
#include "VZVisitorCardWidget.h"
#include "VZVisitorText.h"
#include "vztest_button_band.h"
#include "vztest_hostile_visitors.h"

#include <QFontInfo>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTranslator>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>

namespace {

using Field = CVZVisitorCardWidget::EVZField;

CVZProduct cardProduct(int id, const std::string& name)
{
    CVZProduct product;
    product.setId(id);
    product.setName(name);
    return product;
}

class CardWidgetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        handler = std::make_unique<vztest::RecordingMainHandler>(log);
        card = std::make_unique<CVZVisitorCardWidget>();
        card->setHandler(handler.get());
    }

    // Every field at once, in the order of EVZField.
    void fill(const QStringList& texts)
    {
        for (int i = 0; i < CVZVisitorCardWidget::FieldCount; ++i)
            card->editor(static_cast<Field>(i))->setText(i < texts.size() ? texts[i] : QString());
    }
    // A card that passes every check.
    void fillValid()
    {
        fill({"张三", "13912345678", "010-12345678", "010-1234567", "12345", "zs@msn.com", "zs@example.cn",
              "公司", "北京"});
    }
    TVZVisitorRefer cardVisitor(int id)
    {
        TVZVisitorRefer visitor = vztest::makeVisitor(id);
        visitor->setName("李四");
        visitor->setMobilePhone("13800000000");
        visitor->setTelephone("021-7654321");
        visitor->setFaxNumber("021-7654321");
        visitor->setQq("10001");
        visitor->setMsn("ls@msn.com");
        visitor->setEmail("ls@example.com");
        visitor->setCompany("某公司");
        visitor->setAddress("上海");
        visitor->setRemarks("老客户");
        return visitor;
    }
    QStringList productNames()
    {
        QStringList names;
        CVZProductListModel* model = card->productPanel()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            names << model->index(row).data().toString();
        return names;
    }

    CVZScriptedModalRunner boxes;
    CVZModalRunnerScope boxScope{boxes};
    vztest::HandlerLog log;
    std::unique_ptr<vztest::RecordingMainHandler> handler;
    std::unique_ptr<CVZVisitorCardWidget> card;
};

TEST_F(CardWidgetTest, WindowShowsTheFieldsWithTheirLabelsLimitsAndButtons)
{
    EXPECT_EQ(card->windowTitle(), QStringLiteral("访客名片"));
    EXPECT_EQ(card->size(), QSize(CVZVisitorCardWidget::kWidth, CVZVisitorCardWidget::kHeight));
    EXPECT_EQ(card->titleBar()->height(), CVZVisitorCardWidget::kTitleBarHeight);
    EXPECT_EQ(card->titleBar()->buttonFlags() & (CVZTitleBar::kMinimize | CVZTitleBar::kMaximize), 0);
    EXPECT_EQ(card->remarksEdit()->height(), CVZVisitorCardWidget::kRemarksHeight);
    EXPECT_EQ(card->remarksLabel()->text(), QStringLiteral("<font color=\"#256580\">备注:</font>"));
    EXPECT_EQ(card->okButton()->buttonText(), QStringLiteral("确定"));
    EXPECT_EQ(card->cancelButton()->buttonText(), QStringLiteral("取消"));
    EXPECT_EQ(card->productPanel()->height(), CVZAttentionProductPanel::kHeight);
    EXPECT_EQ(card->productPanel()->listView()->maximumWidth(), CVZAttentionProductPanel::kListWidth);
    // The strip's caption reads as the field captions do.
    EXPECT_EQ(card->productPanel()->headerLabel()->text(),
              QStringLiteral("<font color=\"#256580\">关注产品</font>"));
    EXPECT_EQ(QFontInfo(card->productPanel()->headerLabel()->font()).pixelSize(),
              QFontInfo(card->remarksLabel()->font()).pixelSize());

    struct Case
    {
        Field field;
        const char* label;
        int maxLength;
        bool validated;
    };
    const Case cases[] = {
        {CVZVisitorCardWidget::FieldName, "姓名:", 30, false},
        {CVZVisitorCardWidget::FieldMobile, "手机:", 11, true},
        {CVZVisitorCardWidget::FieldTelephone, "电话:", 15, true},
        {CVZVisitorCardWidget::FieldFax, "传真:", 15, true},
        {CVZVisitorCardWidget::FieldQq, "QQ:", 12, true},
        {CVZVisitorCardWidget::FieldMsn, "MSN:", 50, true},
        {CVZVisitorCardWidget::FieldEmail, "邮箱:", 50, true},
        {CVZVisitorCardWidget::FieldCompany, "公司:", 100, false},
        {CVZVisitorCardWidget::FieldAddress, "地址:", 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(card->label(c.field)->text(),
                  QStringLiteral("<font color=\"#256580\">%1</font>").arg(QString::fromUtf8(c.label)));
        EXPECT_EQ(card->editor(c.field)->maxLength(), c.maxLength);
        EXPECT_EQ(card->editor(c.field)->validator() != nullptr, c.validated);
    }
}

TEST_F(CardWidgetTest, FieldsStripAndButtonsFitTheFixedSizeWithoutOverlapping)
{
    card->show();
    card->layout()->activate();
    const QRect remarks = card->remarksEdit()->geometry();
    const QRect strip = card->productPanel()->geometry();
    const QRect ok = card->okButton()->geometry();
    EXPECT_GE(remarks.height(), CVZVisitorCardWidget::kRemarksHeight);
    EXPECT_LT(remarks.bottom(), strip.top()) << "the remarks box ends above the product strip";
    EXPECT_LT(strip.bottom(), ok.top());
    EXPECT_LE(ok.bottom(), card->height());
    for (int i = 0; i < CVZVisitorCardWidget::FieldCount; ++i) {
        const QLineEdit* edit = card->editor(static_cast<Field>(i));
        EXPECT_GE(edit->height(), edit->sizeHint().height()) << edit->objectName().toStdString();
    }
    // The strip lines up with the form: its caption ends where the field
    // captions end, its list starts where the editors start.
    const auto inCard = [this](const QWidget* part) {
        return QRect(part->mapTo(card.get(), QPoint(0, 0)), part->size());
    };
    const QLabel* caption = card->productPanel()->headerLabel();
    EXPECT_EQ(inCard(caption).right(), inCard(card->remarksLabel()).right());
    EXPECT_EQ(inCard(card->productPanel()->listView()).left(),
              inCard(card->editor(CVZVisitorCardWidget::FieldAddress)).left());
    EXPECT_GE(caption->width(), caption->sizeHint().width()) << "the caption shows whole";
    EXPECT_EQ(card->productPanel()->listView()->width(), CVZAttentionProductPanel::kListWidth);
    EXPECT_LE(inCard(card->productPanel()->listView()).right(), card->width() - 1);
    // The strip and everything above it stand clear of the grey button band.
    EXPECT_EQ(vztest::widgetsIntoButtonBand(*card, nullptr, card->titleBar()), std::vector<std::string>());
    card->hide();
}

// Under zh_TW the form's longer captions push the product list to the
// right: it touched the window's border (0 px, against 9 px under zh_CN).
// In each language it keeps the strip's right margin.
TEST_F(CardWidgetTest, TheProductListKeepsItsMarginToTheRightBorderInEachLanguage)
{
    for (bool traditional : {false, true}) {
        SCOPED_TRACE(traditional ? "zh_TW" : "zh_CN");
        QTranslator translator;
        if (traditional) {
            ASSERT_TRUE(translator.load(QStringLiteral(":/Translations/language_tw.qm")));
            QCoreApplication::installTranslator(&translator);
        }
        CVZVisitorCardWidget shown;
        shown.setHandler(handler.get());
        shown.show();
        shown.layout()->activate();
        const QWidget* list = shown.productPanel()->listView();
        const QRect inCard(list->mapTo(&shown, QPoint(0, 0)), list->size());
        const QWidget* address = shown.editor(CVZVisitorCardWidget::FieldAddress);
        EXPECT_EQ(inCard.left(), address->mapTo(&shown, QPoint(0, 0)).x());
        EXPECT_GE(shown.width() - 1 - inCard.right(), CVZAttentionProductPanel::kMarginRight);
        EXPECT_GT(list->width(), CVZAttentionProductPanel::kListWidth / 2);
        shown.hide();
        if (traditional)
            QCoreApplication::removeTranslator(&translator);
    }
}

TEST_F(CardWidgetTest, TypingIsLimitedToTextThatCanStillMatch)
{
    struct Case
    {
        Field field;
        const char* typed;
        const char* kept;
    };
    const Case cases[] = {
        {CVZVisitorCardWidget::FieldMobile, "139a-12", "13912"},
        {CVZVisitorCardWidget::FieldTelephone, "010--123", "010-123"},
        {CVZVisitorCardWidget::FieldQq, "12 34x5", "12345"},
        {CVZVisitorCardWidget::FieldFax, "0101234567890123", "010123456789012"},
        {CVZVisitorCardWidget::FieldName, "Name of thirty-two letters, long",
         "Name of thirty-two letters, lo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        QLineEdit* edit = card->editor(c.field);
        edit->clear();
        QTest::keyClicks(edit, QString::fromUtf8(c.typed));
        EXPECT_EQ(edit->text(), QString::fromUtf8(c.kept));
    }
}

TEST_F(CardWidgetTest, ChecksRunInTheOrderOfTheFieldsAndTellTheFirstFailure)
{
    struct Case
    {
        const char* what;
        Field field; // set after a valid card
        const char* text;
        const char* failure; // "" when the card passes
    };
    const Case cases[] = {
        {"no name", CVZVisitorCardWidget::FieldName, "", "姓名不能为空!"},
        {"a name of blanks is empty", CVZVisitorCardWidget::FieldName, "   ", "姓名不能为空!"},
        {"blanks around a name are dropped", CVZVisitorCardWidget::FieldName, "  王五  ", ""},
        {"a mobile stored with a hyphen", CVZVisitorCardWidget::FieldMobile, "139-1234",
         "手机号码格式错误！"},
        {"an empty mobile is not checked", CVZVisitorCardWidget::FieldMobile, "", ""},
        {"a telephone of one digit", CVZVisitorCardWidget::FieldTelephone, "5", "电话号码格式错误！"},
        {"a telephone of two digits", CVZVisitorCardWidget::FieldTelephone, "55", ""},
        {"three digits, a hyphen and eight", CVZVisitorCardWidget::FieldTelephone, "010-12345678", ""},
        {"two hyphens in a row", CVZVisitorCardWidget::FieldTelephone, "010--1234", "电话号码格式错误！"},
        {"a leading hyphen", CVZVisitorCardWidget::FieldTelephone, "-0101234", "电话号码格式错误！"},
        {"a fax of eight digits", CVZVisitorCardWidget::FieldFax, "12345678", "传真号码格式错误！"},
        {"a fax of three digits, a hyphen and seven", CVZVisitorCardWidget::FieldFax, "010-1234567", ""},
        {"a fax of ten digits", CVZVisitorCardWidget::FieldFax, "0101234567", ""},
        {"a QQ with a letter", CVZVisitorCardWidget::FieldQq, "1234a", "QQ号码格式错误！"},
        {"an MSN without a dot after the at", CVZVisitorCardWidget::FieldMsn, "a@b", "MSN格式错误！"},
        {"an MSN with a dot before the at", CVZVisitorCardWidget::FieldMsn, "a.@b.c", "MSN格式错误！"},
        {"an e-mail with a dotted domain", CVZVisitorCardWidget::FieldEmail, "a.b+c@mail.example.com", ""},
        {"an e-mail without a dot after the at", CVZVisitorCardWidget::FieldEmail, "a@b",
         "电子邮件地址格式错误！"},
        {"an e-mail with a dot before the at", CVZVisitorCardWidget::FieldEmail, "a.@b.c",
         "电子邮件地址格式错误！"},
        {"an e-mail of Chinese letters", CVZVisitorCardWidget::FieldEmail, "张三@例子.中国", ""},
        {"an e-mail with blanks inside", CVZVisitorCardWidget::FieldEmail, "a b@c.d",
         "电子邮件地址格式错误！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fillValid();
        card->editor(c.field)->setText(QString::fromUtf8(c.text));
        EXPECT_EQ(card->firstFailure(), QString::fromUtf8(c.failure));
    }

    // Two failures at once: only the first in the fields' order is told.
    fillValid();
    card->editor(CVZVisitorCardWidget::FieldEmail)->setText(QStringLiteral("x@y"));
    card->editor(CVZVisitorCardWidget::FieldTelephone)->setText(QStringLiteral("1"));
    card->editor(CVZVisitorCardWidget::FieldQq)->setText(QStringLiteral("q"));
    EXPECT_EQ(card->firstFailure(), QStringLiteral("电话号码格式错误！"));
}

TEST_F(CardWidgetTest, AFailedCheckIsToldInABoxAndTheCardStaysOpenUnchanged)
{
    fillValid();
    card->editor(CVZVisitorCardWidget::FieldFax)->setText(QStringLiteral("12345678"));
    bool okShown = false;
    bool cancelShown = true;
    boxes.answer([&](QDialog& dialog) {
        auto* box = qobject_cast<CVZMessageBox*>(&dialog);
        if (box != nullptr) {
            okShown = box->okButton()->isVisibleTo(box);
            cancelShown = box->cancelButton()->isVisibleTo(box);
        }
        return 1;
    });
    card->onOkBtnClicked();
    ASSERT_EQ(boxes.records.size(), 1u);
    const CVZScriptedModalRunner::Record& box = boxes.records.front();
    EXPECT_EQ(box.className, QStringLiteral("CVZMessageBox"));
    const QString texts = box.texts.join('|');
    EXPECT_TRUE(texts.contains(QStringLiteral("输入错误"))) << texts.toStdString();
    EXPECT_TRUE(box.texts.contains(QStringLiteral("传真号码格式错误！"))) << texts.toStdString();
    EXPECT_TRUE(okShown);
    EXPECT_FALSE(cancelShown);
    EXPECT_EQ(card->result(), QDialog::Rejected);
    EXPECT_EQ(card->faxNumber(), QStringLiteral("12345678"));

    card->editor(CVZVisitorCardWidget::FieldFax)->setText(QStringLiteral(" 010-1234567 "));
    QTest::mouseClick(card->okButton(), Qt::LeftButton);
    EXPECT_EQ(boxes.records.size(), 1u) << "no box for a card that passes";
    EXPECT_EQ(card->result(), QDialog::Accepted);
    EXPECT_EQ(card->faxNumber(), QStringLiteral("010-1234567")) << "read without the blanks";
}

TEST_F(CardWidgetTest, CancelAndTheTitleBarsCloseRejectWithoutChecking)
{
    const std::function<void()> ways[] = {
        [this] { QTest::mouseClick(card->cancelButton(), Qt::LeftButton); },
        [this] { emit card->titleBar()->closeWindow(); },
    };
    for (const auto& way : ways) {
        card->setResult(QDialog::Accepted);
        way();
        EXPECT_EQ(card->result(), QDialog::Rejected);
    }
    EXPECT_TRUE(boxes.records.empty()) << "an empty name is not checked on the way out";
}

TEST_F(CardWidgetTest, TheCoresAnswerFillsTheCardWithTheVisitorAndItsProducts)
{
    handler->companyProducts = {cardProduct(1, "空调"), cardProduct(2, "冰箱"), cardProduct(3, "洗衣机")};
    handler->visitorProducts[77] = {cardProduct(2, "冰箱"), cardProduct(9, "已下架")};
    card->setVisitorCard(CVZVisitorCardWidget::CardReplyOk, cardVisitor(77));

    EXPECT_EQ(card->visitorName(), QStringLiteral("李四"));
    EXPECT_EQ(card->mobilePhone(), QStringLiteral("13800000000"));
    EXPECT_EQ(card->telephone(), QStringLiteral("021-7654321"));
    EXPECT_EQ(card->faxNumber(), QStringLiteral("021-7654321"));
    EXPECT_EQ(card->qq(), QStringLiteral("10001"));
    EXPECT_EQ(card->msn(), QStringLiteral("ls@msn.com"));
    EXPECT_EQ(card->email(), QStringLiteral("ls@example.com"));
    EXPECT_EQ(card->company(), QStringLiteral("某公司"));
    EXPECT_EQ(card->address(), QStringLiteral("上海"));
    EXPECT_EQ(card->remarks(), QStringLiteral("老客户"));
    EXPECT_EQ(productNames(), QStringList({"空调", "冰箱", "洗衣机"}));
    CVZProductListModel* model = card->productPanel()->model();
    EXPECT_EQ(model->index(0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(model->index(1).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    // A product the company no longer lists stays checked, unseen, and is saved again.
    ASSERT_NE(card->attentionProducts(), nullptr);
    EXPECT_EQ(card->attentionProducts()->size(), 2u);

    // A second answer of the same opening refreshes the strip, it does not list it twice.
    card->setVisitorCard(CVZVisitorCardWidget::CardReplyOkAlso, cardVisitor(77));
    EXPECT_EQ(productNames(), QStringList({"空调", "冰箱", "洗衣机"}));
    EXPECT_EQ(card->attentionProducts()->size(), 2u);

    card->clear();
    EXPECT_EQ(card->visitorName(), QString());
    EXPECT_EQ(card->remarks(), QString());
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_TRUE(card->attentionProducts()->empty());
}

TEST_F(CardWidgetTest, FailedOrEmptyAnswersAndACompanyWithoutProductsLeaveTheCardAlone)
{
    card->setVisitorCard(1, cardVisitor(78));
    card->setVisitorCard(-1000, cardVisitor(78));
    card->setVisitorCard(CVZVisitorCardWidget::CardReplyOk, TVZVisitorRefer());
    EXPECT_EQ(card->visitorName(), QString());
    EXPECT_EQ(log.count("visitorCardProducts 78"), 0);
    EXPECT_EQ(card->firstFailure(), QStringLiteral("姓名不能为空!")) << "an empty card cannot be saved";

    card->setVisitorCard(CVZVisitorCardWidget::CardReplyOk, cardVisitor(78));
    EXPECT_EQ(card->visitorName(), QStringLiteral("李四"));
    EXPECT_EQ(log.count("visitorCardProducts 78"), 1);
    EXPECT_EQ(card->productPanel()->model()->rowCount(), 0) << "the company has no products";
}

TEST_F(CardWidgetTest, StoredValuesAreShownAsStoredAndCutToTheEditorsLength)
{
    TVZVisitorRefer visitor = cardVisitor(79);
    visitor->setName(std::string(40, 'N'));
    visitor->setMobilePhone("139-0000");
    visitor->setCompany("");
    card->editor(CVZVisitorCardWidget::FieldCompany)->setText(QStringLiteral("前一位访客的公司"));
    card->setVisitorCard(CVZVisitorCardWidget::CardReplyOk, visitor);
    EXPECT_EQ(card->visitorName(), QString(30, 'N'));
    EXPECT_EQ(card->editor(CVZVisitorCardWidget::FieldName)->cursorPosition(), 0) << "shown from its start";
    EXPECT_EQ(card->mobilePhone(), QStringLiteral("139-0000")) << "not filtered by the validator";
    EXPECT_EQ(card->company(), QString()) << "an empty field of the record clears its editor";
    EXPECT_EQ(card->firstFailure(), QStringLiteral("手机号码格式错误！"));
}

TEST_F(CardWidgetTest, HostileVisitorTextsStayTextInTheEditors)
{
    for (const vztest::SHostileText& hostile : vztest::hostileTexts()) {
        SCOPED_TRACE(hostile.what);
        TVZVisitorRefer visitor = cardVisitor(80);
        visitor->setName(hostile.text);
        visitor->setCompany(hostile.text);
        visitor->setRemarks(hostile.text);
        handler->companyProducts = {cardProduct(1, hostile.text)};
        card->setVisitorCard(CVZVisitorCardWidget::CardReplyOk, visitor);
        const QString text = QString::fromUtf8(hostile.text.data(), static_cast<int>(hostile.text.size()));
        // One line without bidirectional controls, as the visitor table shows it.
        const QString line = vzvisitortext::plainLine(text, std::numeric_limits<int>::max());
        EXPECT_EQ(card->editor(CVZVisitorCardWidget::FieldName)->text(), line.left(30));
        EXPECT_EQ(card->editor(CVZVisitorCardWidget::FieldCompany)->text(), line.left(100));
        // The plain-text box keeps every line break as one kind.
        QString lines = text;
        lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
            .replace(QChar(0x2028), QLatin1Char('\n'))
            .replace(QChar(0x2029), QLatin1Char('\n'));
        EXPECT_EQ(card->remarksEdit()->toPlainText(), lines);
        EXPECT_EQ(productNames(), QStringList({text}));
    }
}

TEST_F(CardWidgetTest, AVisitorsNameReadsInTheOrderItWasWritten)
{
    TVZVisitorRefer visitor = cardVisitor(81);
    visitor->setName("\u202Egnp.exe");
    visitor->setCompany("\u2067A\tB\u2069");
    card->setVisitorCard(CVZVisitorCardWidget::CardReplyOk, visitor);
    EXPECT_EQ(card->visitorName(), QStringLiteral("gnp.exe"));
    EXPECT_EQ(card->company(), QStringLiteral("A B"));
}

TEST(CardProductModel, ChecksFollowTheClerksClicksAndKeepEachProductOnce)
{
    QWidget owner;
    CVZProductListModel* model = CVZProductListModel::instance(&owner);
    EXPECT_EQ(CVZProductListModel::instance(nullptr), model) << "one model in the process";
    model->clear();
    model->setProducts({cardProduct(5, "A"), cardProduct(6, "B")}, {cardProduct(6, "B")});

    const QModelIndex a = model->index(0);
    EXPECT_EQ(model->flags(a), Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    EXPECT_EQ(model->flags(QModelIndex()), Qt::NoItemFlags);
    EXPECT_FALSE(model->data(QModelIndex(), Qt::DisplayRole).isValid());
    EXPECT_FALSE(model->data(a, Qt::ToolTipRole).isValid());
    EXPECT_FALSE(model->setData(a, QStringLiteral("renamed"), Qt::EditRole)) << "names are not edited";
    EXPECT_EQ(a.data().toString(), QStringLiteral("A"));

    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    const QModelIndex b = model->index(1);
    EXPECT_TRUE(model->setData(b, Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_TRUE(model->setData(b, Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(model->setData(a, Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(model->setData(a, Qt::PartiallyChecked, Qt::CheckStateRole));
    EXPECT_EQ(changed.count(), 3) << "a partial check changes nothing";
    std::vector<int> ids;
    for (const CVZProduct& product : model->checkedProducts())
        ids.push_back(product.id());
    EXPECT_EQ(ids, std::vector<int>({6, 5})) << "unchecked and checked again: once";
    EXPECT_EQ(model->index(0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
}

TEST(CardProductModel, APanelWhoseModelWentWithAnotherPanelTakesANewOne)
{
    auto first = std::make_unique<CVZAttentionProductPanel>();
    CVZAttentionProductPanel second;
    const QPointer<CVZProductListModel> shared = first->model();
    EXPECT_EQ(second.model(), shared.data()) << "one model in the process";
    first.reset();
    EXPECT_TRUE(shared.isNull()) << "the model went with the panel that made it";

    second.setProducts({cardProduct(2, "B")}, {cardProduct(2, "B")});
    ASSERT_NE(second.listView()->model(), nullptr);
    EXPECT_EQ(second.listView()->model(), second.model());
    EXPECT_EQ(second.listView()->model()->rowCount(), 1);
    EXPECT_EQ(second.checkedProducts()->size(), 1u);
}

} // namespace
