// The send bar (layout, buttons, the advertisement link and what may open),
// the combo-box painters, the clickable label, the shared tab widths, the
// search field and the transparent splitter.

#include "VZButtonBox.h"
#include "VZComboBox.h"
#include "VZLabel.h"
#include "VZPushButton.h"
#include "VZSearchButton.h"
#include "VZSearchLineEdit.h"
#include "VZServiceRequests.h"
#include "VZShell.h"
#include "VZSplitter.h"
#include "VZTabPageWidget.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTest>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

SVZAdvertInfo advert(std::string content, std::string link, std::string title)
{
    SVZAdvertInfo record;
    record.setAdContent(std::move(content));
    record.setAdLinkUrl(std::move(link));
    record.setAdTitle(std::move(title));
    return record;
}

// What a rich-text label shows to the clerk.
QString shownText(const QLabel& label)
{
    QTextDocument document;
    document.setHtml(label.text());
    return document.toPlainText();
}

TEST(SendBar, AdvertAtTheLeftEndChatThenSendAndItsArrowFlushRight)
{
    CVZButtonBox bar;
    bar.resize(520, 40);
    bar.layout()->activate();
    const QRect endChat = bar.endChatButton()->geometry();
    const QRect send = bar.sendButton()->geometry();
    const QRect key = bar.sendKeyButton()->geometry();

    EXPECT_EQ(bar.advertLabel()->parentWidget(), &bar);
    EXPECT_EQ(bar.advertLabel()->geometry().left(), 0);
    EXPECT_EQ(bar.advertLabel()->contentsMargins(), QMargins(10, 0, 0, 0));
    EXPECT_EQ(key.right(), bar.width() - 1) << "the arrow ends the bar";
    EXPECT_EQ(send.right() + 1, key.left()) << "send and its arrow touch";
    EXPECT_LT(endChat.right(), send.left());
    EXPECT_EQ(endChat.right() + bar.layout()->spacing() + 1, send.left()) << "end chat stands beside send";
    EXPECT_EQ(bar.endChatButton()->buttonText(), QStringLiteral("结束对话"));
    EXPECT_EQ(bar.sendButton()->buttonText(), QStringLiteral("发送(S)"));
    EXPECT_TRUE(bar.sendKeyButton()->buttonText().isEmpty());

    struct Ids
    {
        CVZPushButton* button;
        int normal, pressed, hover, disabled;
    };
    for (const Ids& ids : {Ids{bar.endChatButton(), 39, 41, 40, 42}, Ids{bar.sendKeyButton(), 47, 49, 48, 50},
                           Ids{bar.sendButton(), 43, 45, 44, 46}}) {
        EXPECT_EQ(ids.button->normalId(), ids.normal);
        EXPECT_EQ(ids.button->pressedId(), ids.pressed);
        EXPECT_EQ(ids.button->hoverId(), ids.hover);
        EXPECT_EQ(ids.button->disabledId(), ids.disabled);
    }
}

TEST(SendBar, ButtonsAreDisabledTogetherAndSignalTheirClicks)
{
    CVZButtonBox bar;
    QSignalSpy ended(&bar, &CVZButtonBox::OnEndChattingButtonClicked);
    QSignalSpy sent(&bar, &CVZButtonBox::OnSendButtonClicked);
    QSignalSpy key(&bar, &CVZButtonBox::OnChangeKeyButtonClicked);
    QTest::mouseClick(bar.endChatButton(), Qt::LeftButton);
    QTest::mouseClick(bar.sendButton(), Qt::LeftButton);
    QTest::mouseClick(bar.sendKeyButton(), Qt::LeftButton);
    EXPECT_EQ(ended.count(), 1);
    EXPECT_EQ(sent.count(), 1);
    ASSERT_EQ(key.count(), 1);
    EXPECT_EQ(key.at(0).at(0).toPoint(), QCursor::pos());

    bar.setButtonsDisabled(true);
    for (QWidget* button :
         {static_cast<QWidget*>(bar.endChatButton()), static_cast<QWidget*>(bar.sendButton()),
          static_cast<QWidget*>(bar.sendKeyButton())}) {
        EXPECT_FALSE(button->isEnabled());
    }
    bar.setButtonsDisabled(false);
    EXPECT_TRUE(bar.sendButton()->isEnabled());
}

TEST(SendBar, AnAdvertNeedsBothLinkAndContent)
{
    struct Case
    {
        const char* what;
        SVZAdvertInfo record;
        int result;
    };
    const Case cases[] = {
        {"link and content", advert("新品上市", "http://shop.test/new", "今日新品"), 0},
        {"no link", advert("新品上市", "", "今日新品"), 1},
        {"no content", advert("", "http://shop.test/new", "今日新品"), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CVZButtonBox bar;
        bar.setAdvert(advert("old", "http://old.test/", "old"));
        EXPECT_EQ(bar.setAdvert(c.record), c.result);
        if (c.result == 1) {
            EXPECT_TRUE(bar.advertLabel()->text().isEmpty());
            EXPECT_TRUE(bar.advertLabel()->toolTip().isEmpty());
            EXPECT_TRUE(bar.advertLink().isEmpty());
        } else {
            EXPECT_EQ(shownText(*bar.advertLabel()), QStringLiteral("新品上市"));
            EXPECT_EQ(bar.advertLink(), QStringLiteral("http://shop.test/new"));
            EXPECT_TRUE(bar.advertLabel()->toolTip().contains(QStringLiteral("今日新品")));
        }
    }
}

TEST(SendBar, ALongAdvertIsElidedAndTheTitleKeptWhole)
{
    CVZButtonBox bar;
    const std::string content(400, 'w');
    const std::string title = "A title of the advertisement that is kept whole";
    ASSERT_EQ(bar.setAdvert(advert(content, "https://shop.test/", title)), 0);
    const QString shown = shownText(*bar.advertLabel());
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_LT(shown.size(), 400);
    QString tipText = bar.advertLabel()->toolTip();
    tipText.remove(QLatin1Char('\n'));
    EXPECT_EQ(tipText, QString::fromStdString(title));
}

// Texts from the service are shown as written: no markup of theirs reaches the label.
TEST(SendBar, HostileAdvertTextsShowAsWritten)
{
    const char* const contents[] = {
        "<b>bold</b>",
        "</a><a href=\"file:///etc/passwd\">click</a>",
        "<img src=\"http://evil.test/x.png\">",
        "a & b &lt; c",
        "\"quoted\" 'single'",
    };
    for (const char* content : contents) {
        SCOPED_TRACE(content);
        CVZButtonBox bar;
        ASSERT_EQ(bar.setAdvert(advert(content, "http://shop.test/a?x=1&y=\"2\"><i>", "t")), 0);
        const QString elided =
            QFontMetrics(bar.advertLabel()->font())
                .elidedText(QString::fromUtf8(content), Qt::ElideRight, CVZButtonBox::kAdvertWidth);
        EXPECT_EQ(shownText(*bar.advertLabel()), elided);
        EXPECT_FALSE(bar.advertLabel()->text().contains(QStringLiteral("<img")));
        EXPECT_FALSE(bar.advertLabel()->text().contains(QStringLiteral("\"><i>")));
        EXPECT_EQ(bar.advertLabel()->text().count(QStringLiteral("<a ")), 1);
    }
}

TEST(SendBar, TheAdvertOpensOnlyAWebLink)
{
    struct Case
    {
        const char* what;
        const char* link;
        bool opened;
    };
    const Case cases[] = {
        {"http", "http://shop.test/a b", true}, {"https with UTF-8", "https://shop.test/\xe6\x96\xb0", true},
        {"file", "file:///etc/passwd", false},  {"javascript", "javascript:alert(1)", false},
        {"a program", "/usr/bin/xterm", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CVZRecordingShell shell;
        CVZShellScope scope(shell);
        CVZButtonBox bar;
        bar.onAdverttClickEvent();
        EXPECT_TRUE(shell.calls.empty()) << "no link stored";
        ASSERT_EQ(bar.setAdvert(advert("go", c.link, "t")), 0);
        emit bar.advertLabel()->linkActivated(bar.advertLink());
        EXPECT_EQ(!shell.calls.empty(), c.opened);
        if (c.opened) {
            EXPECT_EQ(shell.calls[0].what, QStringLiteral("openUrl"));
            EXPECT_EQ(QUrl(shell.calls[0].target), QUrl(QString::fromUtf8(c.link)));
        }
    }
}

TEST(ComboBox, PaintersAnswerTheirRowSizes)
{
    CVZComboBox* combo = createComboBox(nullptr);
    std::unique_ptr<CVZComboBox> owner(combo);
    const QStyleOptionViewItem option;
    EXPECT_EQ(CVZComboBoxItemDelegate(combo).sizeHint(option, QModelIndex()), QSize(24, 24));
    EXPECT_EQ(CVZComboBoxIconItemDelegate(combo).sizeHint(option, QModelIndex()), QSize(18, 18));
    EXPECT_EQ(CVZComboboxLoginItemDelegate(combo).sizeHint(option, QModelIndex()), QSize(24, 24));
    EXPECT_EQ(CVZComboboxLoginItemDelegate::crossRect(QRect(0, 0, 200, 24)),
              QRect(QPoint(182, 6), QPoint(193, 17)));
}

TEST(ComboBox, ASelectedTextRowIsFilledAndItsTextDrawnInTheListColour)
{
    QStandardItemModel model;
    model.appendRow(new QStandardItem(QStringLiteral("row")));
    CVZComboBoxItemDelegate delegate;
    QImage image(120, 24, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QStyleOptionViewItem option;
    option.rect = image.rect();
    option.state = QStyle::State_Selected;
    option.fontMetrics = QFontMetrics(QApplication::font());
    {
        QPainter painter(&image);
        delegate.paint(&painter, option, model.index(0, 0));
    }
    EXPECT_EQ(image.pixel(2, 2), qRgb(155, 213, 254));
    EXPECT_EQ(image.pixel(115, 12), qRgb(155, 213, 254));
    bool textColour = false;
    for (int x = 8; x < 60 && !textColour; ++x) {
        for (int y = 0; y < 24 && !textColour; ++y) {
            textColour = image.pixel(x, y) == qRgb(6, 88, 144);
        }
    }
    EXPECT_TRUE(textColour);
}

TEST(ComboBox, PressingTheCrossOfASavedAccountRemovesTheRowAndTheAccount)
{
    std::vector<std::string> forgotten;
    CVZComboboxLoginItemDelegate::setAccountRemover(
        [&](const std::string& account) { forgotten.push_back(account); });
    CVZComboBox combo;
    combo.addItems({QStringLiteral(" 客服甲 "), QStringLiteral("bob")});
    auto* delegate = new CVZComboboxLoginItemDelegate(&combo);
    EXPECT_EQ(delegate->parent(), &combo);

    QStyleOptionViewItem option;
    option.rect = QRect(0, 24, 200, 24);
    const QModelIndex first = combo.model()->index(0, 0);
    QMouseEvent elsewhere(QEvent::MouseButtonPress, QPointF(50, 36), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
    EXPECT_FALSE(delegate->editorEvent(&elsewhere, combo.model(), option, first));
    EXPECT_EQ(combo.count(), 2);

    const QPoint crossCorner = CVZComboboxLoginItemDelegate::crossRect(option.rect).bottomRight();
    QMouseEvent onCross(QEvent::MouseButtonPress, crossCorner, Qt::LeftButton, Qt::LeftButton,
                        Qt::NoModifier);
    EXPECT_TRUE(delegate->editorEvent(&onCross, combo.model(), option, first));
    EXPECT_EQ(combo.count(), 1);
    EXPECT_EQ(combo.itemText(0), QStringLiteral("bob"));
    ASSERT_EQ(forgotten.size(), 1u);
    EXPECT_EQ(forgotten[0], "客服甲");
    CVZComboboxLoginItemDelegate::setAccountRemover(nullptr);
}

TEST(Label, EveryLeftReleaseIsAClick)
{
    CVZLabel label;
    QSignalSpy clicked(&label, &CVZLabel::onLabelClicked);
    QTest::mousePress(&label, Qt::LeftButton);
    EXPECT_TRUE(label.isPressed());
    QTest::mouseRelease(&label, Qt::LeftButton);
    EXPECT_FALSE(label.isPressed());
    QTest::mouseRelease(&label, Qt::LeftButton); // pressed elsewhere
    QTest::mouseClick(&label, Qt::RightButton);
    EXPECT_EQ(clicked.count(), 2);

    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(&label, &enter);
    EXPECT_EQ(label.cursor().shape(), Qt::PointingHandCursor);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&label, &leave);
    EXPECT_EQ(label.cursor().shape(), Qt::ArrowCursor);
}

TEST(TabPages, TabsShareTheWidthAndTheLastTakesTheRemainder)
{
    struct Case
    {
        int width;
        int pages;
        std::vector<int> tabs;
    };
    const Case cases[] = {
        // Style widths of 96, 96 and 97, each with a border of two pixels a side.
        {301, 3, {100, 100, 101}},
        {300, 2, {150, 150}},
        {250, 4, {62, 62, 62, 64}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        CVZTabPageWidget tabs;
        EXPECT_EQ(tabs.focusPolicy(), Qt::NoFocus);
        EXPECT_TRUE(tabs.testAttribute(Qt::WA_TranslucentBackground));
        for (int i = 0; i < c.pages; ++i) {
            tabs.addTab(new QWidget, QStringLiteral("页%1").arg(i));
        }
        tabs.installEventFilter(new CVZTabPageResizeFilter(&tabs));
        tabs.resize(c.width, 200);
        tabs.show();
        QCoreApplication::processEvents();
        for (int i = 0; i < c.pages; ++i) {
            EXPECT_EQ(tabs.tabBar()->tabRect(i).width(), c.tabs[i]) << "tab " << i;
        }
    }
}

// Qt reads a style sheet with a flaw as a whole only in part, and says so.
QStringList g_warnings;
void recordWarning(QtMsgType, const QMessageLogContext&, const QString& text)
{
    g_warnings.append(text);
}

TEST(TabPages, TheTabStyleParsesWhole)
{
    g_warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(recordWarning);
    CVZTabPageWidget tabs;
    tabs.addTab(new QWidget, QStringLiteral("a"));
    tabs.addTab(new QWidget, QStringLiteral("b"));
    tabs.installEventFilter(new CVZTabPageResizeFilter(&tabs));
    tabs.resize(200, 100);
    tabs.show();
    QCoreApplication::processEvents();
    qInstallMessageHandler(previous);
    EXPECT_TRUE(tabs.styleSheet().contains(QStringLiteral("width: 96px")));
    EXPECT_TRUE(g_warnings.filter(QStringLiteral("stylesheet")).isEmpty())
        << g_warnings.join('\n').toStdString();
}

TEST(TabPages, AWidgetWithoutPagesKeepsItsStyleOnResize)
{
    CVZTabPageWidget tabs;
    tabs.installEventFilter(new CVZTabPageResizeFilter(&tabs));
    tabs.resize(300, 100);
    tabs.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(tabs.styleSheet().isEmpty());
    EXPECT_TRUE(CVZTabPageResizeFilter::tabStyleSheet(300, 0).isEmpty());
}

TEST(SearchField, ReturnAsksForASearchAndEmptyingTheFieldClearsTheResults)
{
    CVZSearchLineEdit field;
    QSignalSpy search(&field, &CVZSearchLineEdit::searchButtonClicked);
    QSignalSpy cleared(&field, &CVZSearchLineEdit::clearAllLineEditSignals);
    EXPECT_EQ(field.textMargins(), QMargins(0, 1, field.searchButton()->width(), 1));
    EXPECT_EQ(field.searchButton()->normalId(), 91);
    EXPECT_EQ(field.searchButton()->pressedId(), 93);
    EXPECT_EQ(field.searchButton()->hoverId(), 92);

    QTest::keyClick(&field, Qt::Key_Return);
    QTest::keyClick(&field, Qt::Key_Enter);
    EXPECT_EQ(search.count(), 2) << "also with an empty field";
    EXPECT_EQ(cleared.count(), 0);
    QTest::keyClicks(&field, QStringLiteral("ab"));
    QTest::keyClick(&field, Qt::Key_Return);
    EXPECT_EQ(field.text(), QStringLiteral("ab")) << "Return is not typed";
    QTest::keyClick(&field, Qt::Key_Backspace);
    EXPECT_EQ(cleared.count(), 0);
    QTest::keyClick(&field, Qt::Key_Backspace);
    EXPECT_EQ(cleared.count(), 1);
    QTest::mouseClick(field.searchButton(), Qt::LeftButton);
    EXPECT_EQ(search.count(), 4);
}

TEST(Splitter, HandlesAreTransparent)
{
    CVZSplitter splitter(Qt::Horizontal, nullptr);
    splitter.addWidget(new QWidget);
    splitter.addWidget(new QWidget);
    QSplitterHandle* handle = splitter.handle(1);
    ASSERT_NE(dynamic_cast<CVZSplitterHandle*>(handle), nullptr);
    EXPECT_EQ(handle->orientation(), Qt::Horizontal);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        EXPECT_EQ(handle->palette().color(group, QPalette::Window), QColor(0, 255, 0, 0));
    }
}

} // namespace
