// The chat head: the name label's width rule, the source text, the head
// picture by state, the reset texts, hostile visitor texts shown as written
// on one line, the page link leaving only for http and https, and the
// button box's clicks reaching the title's signals.
#include "VZChatToolBarButtonBox.h"
#include "VZChatWindowTitle.h"
#include "VZCombinButton.h"
#include "VZLabel.h"
#include "VZPushButton.h"
#include "VZShell.h"
#include "VZSkinObject.h"
#include "VZVisitorText.h"

#include "vztest_hostile_visitors.h"

#include <QAction>
#include <QApplication>
#include <QFontMetricsF>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTranslator>
#include <QtMath>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

TVZVisitorRefer titleVisitor(const std::string& name, int state = 2)
{
    TVZVisitorRefer visitor;
    visitor->setKey(CVZContact::KindVisitor, 7001);
    visitor->setName(name);
    visitor->setState(state);
    visitor->setVisitTimes(12);
    visitor->setChatTimes(3);
    visitor->setVisitorIp("10.1.2.3");
    visitor->setPageTitle("首页");
    visitor->setPageUrl("https://shop.example.com/index.html?a=1&b=2");
    return visitor;
}

// What a rich-text label shows, as plain text.
QString titleShownText(const QLabel* label)
{
    QTextDocument document;
    document.setHtml(label->text());
    return document.toPlainText();
}

// The first link's target in a rich-text label.
QString titleLinkOf(const QLabel* label)
{
    QTextDocument document;
    document.setHtml(label->text());
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isAnchor())
                return format.anchorHref();
        }
    }
    return QString();
}

bool titleShowsPicture(const QLabel* label, int skinId)
{
    const QPixmap shown = label->pixmap(Qt::ReturnByValue);
    return !shown.isNull() && shown.toImage() == CVZSkinObject::instance()->pixmap(skinId).toImage();
}

class ChatTitle : public ::testing::Test
{
protected:
    void SetUp() override
    {
        title = std::make_unique<CVZChatWindowTitle>();
        // As wide as the chat panel usually is: the info line shows its
        // usual texts whole.
        title->resize(kWidth, CVZChatWindowTitle::kHeight);
        title->show();
    }

    // The info line as shown, and whether it fits its label.
    bool infoFits() const
    {
        QTextDocument document;
        document.setDocumentMargin(0);
        document.setDefaultFont(title->infoLabel()->font());
        document.setHtml(title->infoLabel()->text());
        return document.idealWidth() <= title->infoLabel()->contentsRect().width();
    }

    static constexpr int kWidth = 600;

    std::unique_ptr<CVZChatWindowTitle> title;
};

TEST_F(ChatTitle, NameLabelFollowsTheNameWidthBetweenItsBounds)
{
    const QFontMetrics metrics(title->nameLabel()->font());
    // The width a name takes, in whole pixels.
    auto widthOf = [&](const QString& name) {
        return qCeil(QFontMetricsF(title->nameLabel()->font()).horizontalAdvance(name));
    };
    // A name of about the given width in pixels, made of one repeated letter.
    auto nameOf = [&](int pixels) {
        QString name;
        while (widthOf(name + QLatin1Char('m')) <= pixels)
            name += QLatin1Char('m');
        return name;
    };
    const QString narrow = QStringLiteral("m");
    const QString middle = nameOf(80);
    const QString wide = nameOf(200);
    ASSERT_GT(widthOf(middle), CVZChatWindowTitle::kNameMinWidth);
    ASSERT_LE(widthOf(middle), CVZChatWindowTitle::kNameWideFrom);

    struct Case
    {
        const char* what;
        QString name;
        int width;
    };
    const Case cases[] = {
        {"a short name keeps the least width", narrow, 55},
        {"a name within the bounds gets its own width", middle, widthOf(middle)},
        {"a wide name gets the wide width", wide, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        title->setVisitor(titleVisitor(c.name.toStdString()));
        EXPECT_EQ(title->nameLabel()->minimumWidth(), c.width);
        EXPECT_EQ(title->nameLabel()->maximumWidth(), c.width);
    }
    // A name within the bounds shows whole; a wide one is elided into its label.
    title->setVisitor(titleVisitor("上海-张先生"));
    EXPECT_EQ(titleShownText(title->nameLabel()), QStringLiteral("上海-张先生"));
    title->setVisitor(titleVisitor(wide.toStdString()));
    EXPECT_TRUE(titleShownText(title->nameLabel()).endsWith(QChar(0x2026)));
    EXPECT_EQ(titleShownText(title->nameLabel()), vzvisitortext::elided(metrics, wide, 120));
}

TEST_F(ChatTitle, SourceIsTheReferrerTheKeywordOrDirectEntry)
{
    struct Case
    {
        const char* what;
        std::string referrer;
        std::string keyword;
        QString source;
    };
    const Case cases[] = {
        {"neither", "", "", QStringLiteral("来源: 直接输入")},
        {"a keyword without referrer", "", "手机", QStringLiteral("来源: -(手机)")},
        {"both", "https://search.example.com/?q=x", "手机",
         QStringLiteral("来源: https://search.example.com/?q=x(手机)")},
        {"a referrer without keyword", "https://news.example.com/a", "",
         QStringLiteral("来源: https://news.example.com/a")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TVZVisitorRefer visitor = titleVisitor("张三");
        visitor->setReferrer(c.referrer);
        visitor->setKeyword(c.keyword);
        title->setVisitor(visitor);
        EXPECT_TRUE(titleShownText(title->infoLabel()).endsWith(c.source))
            << titleShownText(title->infoLabel()).toStdString();
    }
}

TEST_F(ChatTitle, TheReferrerReadsDecodedAndTheLinesEndInAnEllipsisWhereTheyAreShort)
{
    const QChar ellipsis(0x2026);
    const std::string search = "https://www.example-search.com/s?wd=%E5%87%80%E6%B0%B4%E5%99%A8&ie=utf-8";
    const QString decoded = QStringLiteral("https://www.example-search.com/s?wd=净水器&ie=utf-8");
    struct Case
    {
        const char* what;
        std::string referrer;
        std::string keyword;
        int width;
        QString endsWith;
        bool elided;
    };
    const Case cases[] = {
        {"decoded and whole on a wide line", search, "", 900, decoded, false},
        {"decoded, its end gives way on a narrow one", search, "", 420, QString(ellipsis), true},
        {"the keyword stays whole behind the shortened referrer", search, "净水器 安装", 420,
         QString(ellipsis) + QStringLiteral("(净水器 安装)"), true},
        {"escapes of another encoding read as written", "https://s.example.com/?wd=%BE%BB", "", 900,
         QStringLiteral("?wd=%BE%BB"), false},
        {"invalid escapes read as written", "https://s.example.com/?q=100%&r=%zz", "", 900,
         QStringLiteral("?q=100%&r=%zz"), false},
        {"decoded markup is text", "https://s.example.com/?q=%3Cimg%20src=x%3E", "", 900,
         QStringLiteral("?q=<img src=x>"), false},
        {"decoded controls are blanks and direction marks go", "https://s.example.com/?q=a%0Ab%E2%80%AEc", "",
         900, QStringLiteral("?q=a bc"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        title->resize(c.width, CVZChatWindowTitle::kHeight);
        QApplication::processEvents();
        TVZVisitorRefer visitor = titleVisitor("张三");
        visitor->setReferrer(c.referrer);
        visitor->setKeyword(c.keyword);
        title->setVisitor(visitor);
        const QString shown = titleShownText(title->infoLabel());
        EXPECT_TRUE(shown.endsWith(c.endsWith)) << shown.toStdString();
        EXPECT_EQ(shown.contains(ellipsis), c.elided) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QStringLiteral("来源: https://"))) << shown.toStdString();
        EXPECT_TRUE(infoFits()) << shown.toStdString();
    }

    // The lines follow the panel's width: shortened when it narrows, whole
    // again when it widens; the page title too.
    const QString page = QStringLiteral("家用净水器 RO反渗透 五年滤芯 超长的产品介绍页面标题 - 产品中心");
    title->resize(900, CVZChatWindowTitle::kHeight);
    QApplication::processEvents();
    TVZVisitorRefer visitor = titleVisitor("张三");
    visitor->setReferrer(search);
    visitor->setPageTitle(page.toStdString());
    title->setVisitor(visitor);
    EXPECT_TRUE(titleShownText(title->infoLabel()).endsWith(decoded));
    EXPECT_EQ(titleShownText(title->pageLabel()), page);
    title->resize(360, CVZChatWindowTitle::kHeight);
    QApplication::processEvents();
    EXPECT_TRUE(titleShownText(title->infoLabel()).endsWith(ellipsis));
    EXPECT_TRUE(infoFits());
    EXPECT_TRUE(titleShownText(title->pageLabel()).endsWith(ellipsis));
    EXPECT_LE(title->pageLabel()->fontMetrics().horizontalAdvance(titleShownText(title->pageLabel())),
              title->pageLabel()->width());
    EXPECT_EQ(titleLinkOf(title->pageLabel()), QStringLiteral("https://shop.example.com/index.html?a=1&b=2"));
    title->resize(900, CVZChatWindowTitle::kHeight);
    QApplication::processEvents();
    EXPECT_TRUE(titleShownText(title->infoLabel()).endsWith(decoded));
    EXPECT_EQ(titleShownText(title->pageLabel()), page);
    // A reset line stays as it is whatever the width.
    title->resetTitle();
    title->resize(500, CVZChatWindowTitle::kHeight);
    QApplication::processEvents();
    EXPECT_TRUE(titleShownText(title->infoLabel()).endsWith(QStringLiteral("来源: 未知")));
}

TEST_F(ChatTitle, ShowsTheVisitorAndResetsToNoVisitor)
{
    EXPECT_TRUE(titleShowsPicture(title->headLabel(), CVZChatWindowTitle::kHeadOffline));
    const QString resetInfo =
        QStringLiteral("<font color = \"#8c8c8c\">访问: 0次  对话: 0次  IP: 未知  来源: 未知</font>");
    EXPECT_EQ(title->infoLabel()->text(), resetInfo);
    EXPECT_EQ(titleShownText(title->nameLabel()), QStringLiteral("未知用户"));
    EXPECT_EQ(titleShownText(title->pageLabel()), QStringLiteral("无"));
    EXPECT_EQ(titleShownText(title->pageCaption()), QStringLiteral("正在浏览页面:"));
    EXPECT_EQ(title->height(), CVZChatWindowTitle::kHeight);

    for (int state : {1, 2, 3, 4}) {
        title->setVisitor(titleVisitor("张三", state));
        EXPECT_TRUE(titleShowsPicture(title->headLabel(), CVZChatWindowTitle::kHeadOnline)) << state;
    }
    title->setVisitor(titleVisitor("张三", 0));
    EXPECT_TRUE(titleShowsPicture(title->headLabel(), CVZChatWindowTitle::kHeadOffline));

    EXPECT_EQ(titleShownText(title->nameLabel()), QStringLiteral("张三"));
    EXPECT_EQ(titleShownText(title->infoLabel()),
              QStringLiteral("访问: 12次 对话: 3次 IP: 10.1.2.3 来源: 直接输入"));
    EXPECT_EQ(titleLinkOf(title->pageLabel()), QStringLiteral("https://shop.example.com/index.html?a=1&b=2"));
    EXPECT_EQ(title->headLabel()->toolTip(), QStringLiteral("编辑访客名片"));
    EXPECT_EQ(title->nameLabel()->toolTip(), QStringLiteral("编辑访客名片"));
    // A visitor whose address the service did not give shows no empty "IP:".
    const TVZVisitorRefer withoutIp = titleVisitor("张三");
    withoutIp->setVisitorIp("");
    title->setVisitor(withoutIp);
    EXPECT_EQ(titleShownText(title->infoLabel()), QStringLiteral("访问: 12次 对话: 3次 来源: 直接输入"));

    title->resetTitle();
    EXPECT_TRUE(titleShowsPicture(title->headLabel(), CVZChatWindowTitle::kHeadOffline));
    EXPECT_EQ(title->infoLabel()->text(), resetInfo);
    EXPECT_EQ(titleShownText(title->nameLabel()), QStringLiteral("未知用户"));
    EXPECT_EQ(title->nameLabel()->width(), CVZChatWindowTitle::kNameMinWidth);
    EXPECT_TRUE(title->headLabel()->toolTip().isEmpty());
    EXPECT_TRUE(title->nameLabel()->toolTip().isEmpty());
}

TEST_F(ChatTitle, OnATraditionalChineseDesktopTheUnknownVisitorIsShownWhole)
{
    // 未知使用者 is wider than 未知用户 and than the narrowest name label.
    QTranslator translator;
    ASSERT_TRUE(translator.load(QStringLiteral(":/Translations/language_tw.qm")));
    QCoreApplication::installTranslator(&translator);
    CVZChatWindowTitle traditional;
    traditional.resize(kWidth, CVZChatWindowTitle::kHeight);
    traditional.show();
    QApplication::processEvents();
    QCoreApplication::removeTranslator(&translator);
    const QLabel* name = traditional.nameLabel();
    EXPECT_EQ(titleShownText(name), QStringLiteral("未知使用者"));
    QTextDocument document;
    document.setDocumentMargin(0);
    document.setDefaultFont(name->font());
    document.setHtml(name->text());
    EXPECT_LE(document.idealWidth(), name->contentsRect().width());
    EXPECT_GE(name->width(), CVZChatWindowTitle::kNameMinWidth);
}

TEST_F(ChatTitle, HostileVisitorTextsShowAsWrittenOnOneLine)
{
    const QFontMetrics nameMetrics(title->nameLabel()->font());
    for (const TVZVisitorRefer& visitor : vztest::hostileVisitors()) {
        const QString text =
            QString::fromUtf8(visitor->name().c_str(), static_cast<int>(visitor->name().size()));
        SCOPED_TRACE(visitor->name().substr(0, 40));
        title->setVisitor(visitor);

        // Rich text folds runs of blanks into one: compare with them folded.
        const QString line = vzvisitortext::plainLine(text);
        const QString folded = line.simplified();
        const QString name = titleShownText(title->nameLabel());
        EXPECT_EQ(name.simplified(),
                  vzvisitortext::elided(nameMetrics, line, title->nameLabel()->maximumWidth()).simplified());
        EXPECT_FALSE(name.contains(QLatin1Char('\n')));
        // The IP and the source (keyword and referrer) are shown as written,
        // or their start with "…" where the line is too short for them.
        const QString info = titleShownText(title->infoLabel()).simplified();
        const QString ip =
            info.mid(info.indexOf(QStringLiteral("IP: ")) + 4).section(QStringLiteral(" 来源: "), 0, 0);
        const QString source = info.section(QStringLiteral(" 来源: "), 1);
        const QString whole = folded + QLatin1Char('(') + folded + QLatin1Char(')');
        const auto shownAsWritten = [](const QString& shown, const QString& written) {
            return shown == written || (shown.endsWith(QChar(0x2026)) &&
                                        written.startsWith(shown.left(shown.size() - 1).trimmed()));
        };
        if (!line.isEmpty()) {
            EXPECT_TRUE(shownAsWritten(ip, folded)) << ip.left(200).toStdString();
            EXPECT_TRUE(shownAsWritten(source, whole) ||
                        source.endsWith(QLatin1Char('(') + folded + QLatin1Char(')')))
                << source.left(200).toStdString();
        }
        EXPECT_TRUE(infoFits()) << info.left(200).toStdString();
        EXPECT_FALSE(titleShownText(title->infoLabel()).contains(QLatin1Char('\n')));
        EXPECT_EQ(titleLinkOf(title->pageLabel()), line);
    }
}

TEST_F(ChatTitle, PageLinkLeavesOnlyForWebAddresses)
{
    CVZRecordingShell shell;
    CVZShellScope scope(shell);
    const char* const addresses[] = {"https://shop.example.com/a?b=1&c=2", "javascript:alert(1)",
                                     "file:///etc/passwd", "http://shop.example.com/x"};
    for (const char* address : addresses) {
        TVZVisitorRefer visitor = titleVisitor("张三");
        visitor->setPageUrl(address);
        title->setVisitor(visitor);
        emit title->pageLabel()->linkActivated(titleLinkOf(title->pageLabel()));
    }
    ASSERT_EQ(shell.calls.size(), 2u);
    EXPECT_EQ(shell.calls[0].target, QStringLiteral("https://shop.example.com/a?b=1&c=2"));
    EXPECT_EQ(shell.calls[1].target, QStringLiteral("http://shop.example.com/x"));
}

TEST_F(ChatTitle, EveryClickReachesItsSignal)
{
    title->show();
    CVZChatToolBarButtonBox* box = title->buttonBox();
    QSignalSpy card(title.get(), &CVZChatWindowTitle::showVisitorCard);
    QSignalSpy localFile(title.get(), &CVZChatWindowTitle::sendLocalFileClicked);
    QSignalSpy frequentFile(title.get(), &CVZChatWindowTitle::sendFrequentFileClicked);
    QSignalSpy transfer(title.get(), &CVZChatWindowTitle::transferButtonClicked);
    QSignalSpy block(title.get(), &CVZChatWindowTitle::shieldVisitorClicked);
    QSignalSpy unblock(title.get(), &CVZChatWindowTitle::enabledVisitorClicked);

    QTest::mouseClick(title->headLabel(), Qt::LeftButton);
    QTest::mouseClick(title->nameLabel(), Qt::LeftButton);
    EXPECT_EQ(card.count(), 2);

    QTest::mouseClick(box->sendFileButton(), Qt::LeftButton, {}, box->sendFileButton()->leftRect().center());
    EXPECT_EQ(localFile.count(), 1);
    box->localFileAction()->trigger();
    EXPECT_EQ(localFile.count(), 2);
    box->frequentFileAction()->trigger();
    EXPECT_EQ(frequentFile.count(), 1);

    QTest::mouseClick(box->transferButton(), Qt::LeftButton);
    EXPECT_EQ(transfer.count(), 1);
    QTest::mouseClick(box->blockButton(), Qt::LeftButton);
    EXPECT_EQ(block.count(), 1);
    title->setShieldedState(true);
    QTest::mouseClick(box->unblockButton(), Qt::LeftButton);
    EXPECT_EQ(unblock.count(), 1);
    EXPECT_EQ(card.count(), 2);
    EXPECT_EQ(localFile.count(), 2);
}

TEST_F(ChatTitle, BoxSwapsBlockAndUnblockAndDisablesItsFourButtons)
{
    CVZChatToolBarButtonBox* box = title->buttonBox();
    EXPECT_FALSE(box->sendFileButton()->isHidden());
    EXPECT_FALSE(box->transferButton()->isHidden());
    EXPECT_FALSE(box->blockButton()->isHidden());
    EXPECT_TRUE(box->unblockButton()->isHidden());

    title->setShieldedState(true);
    EXPECT_TRUE(box->blockButton()->isHidden());
    EXPECT_FALSE(box->unblockButton()->isHidden());
    title->setShieldedState(false);
    EXPECT_FALSE(box->blockButton()->isHidden());
    EXPECT_TRUE(box->unblockButton()->isHidden());

    title->setButtonsDisabled(true);
    for (QWidget* button :
         {static_cast<QWidget*>(box->sendFileButton()), static_cast<QWidget*>(box->transferButton()),
          static_cast<QWidget*>(box->blockButton()), static_cast<QWidget*>(box->unblockButton())})
        EXPECT_FALSE(button->isEnabled()) << button->objectName().toStdString();
    title->setButtonsDisabled(false);
    EXPECT_TRUE(box->blockButton()->isEnabled());
    EXPECT_TRUE(box->sendFileButton()->isEnabled());
}

TEST_F(ChatTitle, FileMenuOpensUnderTheSendFileButton)
{
    title->show();
    CVZChatToolBarButtonBox* box = title->buttonBox();
    ASSERT_EQ(box->fileMenu()->actions().size(), 2);
    EXPECT_EQ(box->fileMenu()->actions()[0]->text(), QStringLiteral("常用文件"));
    EXPECT_EQ(box->fileMenu()->actions()[1]->text(), QStringLiteral("本地文件"));

    QTest::mouseClick(box->sendFileButton(), Qt::LeftButton, {}, box->sendFileButton()->rightRect().center());
    ASSERT_TRUE(box->fileMenu()->isVisible());
    const QWidget* button = box->sendFileButton();
    EXPECT_EQ(box->fileMenu()->pos(), box->mapToGlobal(QPoint(button->x(), button->y() + button->height())));
    box->fileMenu()->hide();
}

} // namespace
