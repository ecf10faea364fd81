// The HTML of the chat panel's lines: the header of a chat line (sender,
// time, the own and phone classes and marks), history lines, the block of
// the last conversation, and a line that is not a chat message at all.
#include "chat_fixture.h"

#include "VZEmotionSet.h"
#include "VZPictureTwin.h"
#include "VZScriptText.h"
#include "VZUIUtility.h"

#include <QDateTime>
#include <QImage>
#include <QUrl>

namespace {

using namespace vztest;

constexpr int kLinesVisitorId = 123;
constexpr int kLinesOwnUserId = 88;
constexpr int kLinesColleagueId = 730;

QString messagesLinesIcon(const char* file, const char* text)
{
    const QString src =
        QUrl::fromLocalFile(uiSkinFolder() + QLatin1String(file)).toString(QUrl::FullyEncoded);
    return QStringLiteral("<img src=\"%1\" width=\"12\" height=\"12\" alt=\"%2\" />")
        .arg(htmlAttributeEscaped(src), QString::fromUtf8(text));
}

QString messagesLinesSentIcon()
{
    return messagesLinesIcon("SendSMS.png", "此消息已发送了手机短信。");
}

QString messagesLinesReceivedIcon()
{
    return messagesLinesIcon("ReceiveSMS.png", "此消息来自对方手机。");
}

class MessagesLines : public ChatPanelTest
{
protected:
    void SetUp() override
    {
        ChatPanelTest::SetUp();
        if (HasFatalFailure())
            return;
        handler->ownKey = SVZContactKey(CVZContact::KindClerk, kLinesOwnUserId);
        visitor = addVisitor(kLinesVisitorId, VisitorChatting, "Tom");
    }

    QDateTime now() const { return QDateTime::fromMSecsSinceEpoch(kChatFixtureUtcMs); }

    QString chatLine(TVZContactRefer sender, const char* xml, const QDateTime& time, int kind)
    {
        QString html;
        panel->formatChatLine(std::move(sender), QString::fromUtf8(xml), time, html, kind);
        return html;
    }

    TVZContactRefer ownContact(const std::string& name)
    {
        CVZContact own;
        own.setKey(CVZContact::KindClerk, kLinesOwnUserId);
        own.setName(name);
        return TVZContactRefer(own);
    }

    TVZVisitorRefer visitor;
};

TEST_F(MessagesLines, ChatLineHeaderNamesTheSenderAndTimeInTheClassesOfItsCase)
{
    const QDateTime today = now().addSecs(-60);
    const QString todayText = today.toString(QStringLiteral(" hh:mm:ss "));
    const char* xml = "<m t=\"hi\" />";
    struct Case
    {
        const char* what;
        bool own;
        int kind;
        QString header;
    };
    const Case cases[] = {
        {"visitor, ordinary", false, 1,
         "<div class=\"sender\"><span class=\"name\">Tom</span>(123)</div><div class=\"time\">" + todayText +
             "</div>"},
        {"visitor, also sent to the phone", false, 2,
         "<div class=\"sender_me\"><span class=\"name\">Tom</span>(123)</div><div class=\"time_me\">" +
             todayText + " " + messagesLinesSentIcon() + "</div>"},
        {"visitor, from the phone", false, 3,
         "<div class=\"sender\"><span class=\"name\">Tom</span>(123)</div><div class=\"time\">" + todayText +
             " " + messagesLinesReceivedIcon() + "</div>"},
        {"visitor, an unknown kind", false, 9,
         "<div class=\"sender\"><span class=\"name\">Tom</span>(123)</div><div class=\"time\">" + todayText +
             "</div>"},
        {"own, ordinary", true, 1,
         "<div class=\"sender_me\"><span class=\"name\">me</span></div><div class=\"time_me\">" + todayText +
             "</div>"},
        {"own, also sent to the phone: no blank before the mark", true, 2,
         "<div class=\"sender_me\"><span class=\"name\">me</span></div><div class=\"time_me\">" + todayText +
             messagesLinesSentIcon() + "</div>"},
        {"own, from the phone: the visitor's classes", true, 3,
         "<div class=\"sender\"><span class=\"name\">me</span></div><div class=\"time\">" + todayText +
             messagesLinesReceivedIcon() + "</div>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TVZContactRefer sender = c.own ? ownContact("me") : TVZContactRefer(visitor);
        const QString html = chatLine(sender, xml, today, c.kind);
        EXPECT_TRUE(html.startsWith(c.header)) << html.toStdString();
        EXPECT_TRUE(html.mid(c.header.size()).startsWith("<div class=\"content\"")) << html.toStdString();
        EXPECT_TRUE(html.endsWith("hi</div>")) << html.toStdString();
    }
}

TEST_F(MessagesLines, ChatLineTimeCarriesTheDateOnlyForAnotherDay)
{
    const QDateTime past = now().addDays(-3);
    const QString html = chatLine(TVZContactRefer(visitor), "<m t=\"hi\" />", past, 1);
    EXPECT_TRUE(html.startsWith(
        "<div class=\"sender\"><span class=\"name\">Tom</span>(123)</div><div class=\"time\">" +
        past.toString(QStringLiteral(" yyyy/MM/dd hh:mm:ss ")) + "</div>"))
        << html.toStdString();
}

TEST_F(MessagesLines, OwnLineWithoutANameIsSignedMe)
{
    const QString html = chatLine(ownContact(std::string()), "<m t=\"hi\" />", now(), 1);
    EXPECT_TRUE(html.startsWith("<div class=\"sender_me\">我</div>")) << html.toStdString();
}

TEST_F(MessagesLines, VisitorLineOfAPhoneMessageTypeCarriesThePhoneMark)
{
    for (const char* xml : {"<m type=\"3\" t=\"hi\" />", "<m type=\"4\" t=\"hi\" />"}) {
        SCOPED_TRACE(xml);
        const QString html = chatLine(TVZContactRefer(visitor), xml, now(), 1);
        EXPECT_TRUE(html.contains("<div class=\"time\">" + now().toString(" hh:mm:ss ") + " " +
                                  messagesLinesReceivedIcon() + "</div>"))
            << html.toStdString();
    }
}

TEST_F(MessagesLines, FontStyleIsLeftOutOnlyForAVisitorsPhoneLine)
{
    const char* xml = "<m t=\"hi\" b=\"1\" c=\"ff0000\" />";
    const QString fromPhone = chatLine(TVZContactRefer(visitor), xml, now(), 3);
    EXPECT_TRUE(fromPhone.contains("<div class=\"content\">hi</div>")) << fromPhone.toStdString();
    for (int kind : {1, 2}) {
        const QString styled = chatLine(TVZContactRefer(visitor), xml, now(), kind);
        EXPECT_TRUE(styled.contains("<div class=\"content\" style=\"")) << styled.toStdString();
        EXPECT_TRUE(styled.contains("font-weight: bold;")) << styled.toStdString();
    }
    const QString ownFromPhone = chatLine(ownContact("me"), xml, now(), 3);
    EXPECT_TRUE(ownFromPhone.contains("<div class=\"content\" style=\"")) << ownFromPhone.toStdString();
}

TEST_F(MessagesLines, ColleagueIsNamedByNicknameElseNameElseAsTheLineNamesIt)
{
    handler->clerks.push_back(makeClerk(kLinesColleagueId, 7, "Xiao Wang"));
    TVZClerkRefer plain = makeClerk(kLinesColleagueId + 1, 8, std::string());
    plain->setName("Wang Wu");
    handler->clerks.push_back(plain);
    struct Case
    {
        int id;
        QString sender;
    };
    const Case cases[] = {
        {kLinesColleagueId, "<span class=\"name\">Xiao Wang</span>(730)"},
        {kLinesColleagueId + 1, "<span class=\"name\">Wang Wu</span>(731)"},
        {kLinesColleagueId + 2, "<span class=\"name\">as sent</span>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        CVZContact sender;
        sender.setKey(CVZContact::KindClerk, c.id);
        sender.setName("as sent");
        const QString html = chatLine(TVZContactRefer(sender), "<m t=\"hi\" />", now(), 1);
        EXPECT_TRUE(html.startsWith("<div class=\"sender\">" + c.sender + "</div>")) << html.toStdString();
    }
}

TEST_F(MessagesLines, SenderNamesAreTextAndPlaceholdersInThemStayInPlace)
{
    const std::string name = "<img src=x onerror=vzSentinel.trip()> \"%1\" %2 '\\";
    visitor->setName(name);
    const QString html = chatLine(TVZContactRefer(visitor), "<m t=\"hi\" />", now(), 1);
    const QString shown = htmlEscaped(QString::fromStdString(name));
    EXPECT_TRUE(html.startsWith("<div class=\"sender\"><span class=\"name\">" + shown +
                                "</span>(123)</div><div class=\"time\">" + now().toString(" hh:mm:ss ") +
                                "</div>"))
        << html.toStdString();
    EXPECT_FALSE(html.contains("<img src=x"));
}

TEST_F(MessagesLines, SenderNamesShowOnOneLineWithoutReorderingTheirId)
{
    struct Case
    {
        const char* what;
        const char* name;
        QString shown;
    };
    const Case cases[] = {
        {"a right-to-left override", "\u202Egnp.exe", QStringLiteral("gnp.exe")},
        {"an embedding and an isolate left open", "\u202B\u2067x", QStringLiteral("x")},
        {"line breaks and controls", "a\nb\r\tc\x1b", QStringLiteral("a b  c ")},
        {"a line separator", "a\u2028b", QStringLiteral("a b")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        visitor->setName(c.name);
        const QString html = chatLine(TVZContactRefer(visitor), "<m t=\"hi\" />", now(), 1);
        EXPECT_TRUE(
            html.startsWith("<div class=\"sender\"><span class=\"name\">" + c.shown + "</span>(123)</div>"))
            << html.toStdString();
        QString history;
        panel->formatHistoryLine(QString::fromUtf8(c.name), "<m t=\"hi\" />", 0, history, 1);
        EXPECT_TRUE(
            history.startsWith("<div class=\"sender\"><span class=\"name\">" + c.shown + "</span></div>"))
            << history.toStdString();
    }
}

TEST_F(MessagesLines, EmoticonsAreDrawnFromTheGlobalSetAndUnknownOnesLeaveNoTrace)
{
    const bool loadedHere = CVZEmotionSet::count() == 0;
    if (loadedHere)
        CVZEmotionSet::loadFrom(QStringLiteral(KWZKF_ARTWORK_DIR "/program/Emotions/"));
    SVZEmotionItem known;
    ASSERT_TRUE(CVZEmotionSet::findBySymbol(QStringLiteral("e01"), known));

    CVZChatMessageFormat message;
    for (const auto& item : {std::make_pair(0, "e01"), std::make_pair(3, "zz99")}) {
        SVZChatImageItem emoticon;
        emoticon.setPosition(item.first);
        emoticon.setContent(QString::fromLatin1(item.second));
        emoticon.setIsEmotion(true);
        message.addItem(emoticon);
    }
    const std::string xml = message.toXmlText(QStringLiteral("-ab-"), SVZChatFont());
    const QString html = chatLine(TVZContactRefer(visitor), xml.c_str(), now(), 1);
    // The shipped emoticons offer the page their twins at twice the size.
    const QString tag = "<img src=\"" + QUrl::fromLocalFile(known.picPath()).toString(QUrl::FullyEncoded) +
                        "\" class=\"emotion\" alt=\"\"" + vztwin::twinStyleAttribute(known.picPath()) + " />";
    EXPECT_FALSE(vztwin::twinStyleAttribute(known.picPath()).isEmpty());
    EXPECT_TRUE(html.endsWith(tag + "ab</div>")) << html.toStdString();
    if (loadedHere)
        CVZEmotionSet::clear();
}

TEST_F(MessagesLines, LineThatIsNoChatMessageIsShownAsItsText)
{
    const QString html = chatLine(TVZContactRefer(visitor), "a<b & \"not\" xml", now(), 1);
    EXPECT_TRUE(html.endsWith("<div class=\"content\">a&lt;b &amp; &quot;not&quot; xml</div>"))
        << html.toStdString();
}

TEST_F(MessagesLines, KindNothingLeavesTheLineAsItWas)
{
    QString html = QStringLiteral("kept");
    panel->formatChatLine(TVZContactRefer(visitor), QStringLiteral("<m t=\"hi\" />"), now(), html, 0);
    panel->formatHistoryLine(QStringLiteral("Tom"), "<m t=\"hi\" />", 0, html, 0);
    EXPECT_EQ(html, "kept");
}

TEST_F(MessagesLines, HistoryLinesUseTheVisitorClassesAndTheTimeWithoutDate)
{
    const int time = static_cast<int>(kChatFixtureUtcMs / 1000) - 5 * 86400;
    const QString timeText = formatTime(time, false);
    struct Case
    {
        int kind;
        QString icon;
    };
    const Case cases[] = {{1, QString()}, {2, messagesLinesSentIcon()}, {3, messagesLinesReceivedIcon()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        QString html;
        panel->formatHistoryLine(QStringLiteral("Tom <b>"), "<m t=\"old\" b=\"1\" />", time, html, c.kind);
        EXPECT_TRUE(html.startsWith(
            "<div class=\"sender\"><span class=\"name\">Tom &lt;b&gt;</span></div><div class=\"time\">" +
            timeText + c.icon + "</div><div class=\"content\" style=\""))
            << html.toStdString();
        EXPECT_TRUE(html.endsWith("old</div>")) << html.toStdString();

        SVZChatHistoryRecord record;
        record.name = "Tom <b>";
        record.content = "<m t=\"old\" b=\"1\" />";
        record.time = time;
        record.type = c.kind;
        EXPECT_EQ(panel->formatHistoryMessage(record), html);
    }
}

TEST_F(MessagesLines, HistoryRecordsOutsideTheThreeKindsAreNotFormatted)
{
    SVZChatHistoryRecord record;
    record.name = "Tom";
    record.content = "<m t=\"old\" />";
    for (int kind : {0, 4, -1}) {
        record.type = kind;
        EXPECT_EQ(panel->formatHistoryMessage(record), QString()) << kind;
    }
}

TEST_F(MessagesLines, LastConversationBlockNamesTheClerkAsText)
{
    EXPECT_EQ(
        panel->formatLastChatTip(QStringLiteral("Li <i>%1</i>")),
        "<div class=\"LastChattingHistroyTip\"><div><hr class=\"Line2\" size=\"1\" width=\"100%%\"></div>"
        "以下是客服<span class=\"Clerk\">Li &lt;i&gt;%1&lt;/i&gt;</span>与该访客的对话记录</div>");
}

TEST(MessagesIcons, EveryIconTheLinesNameIsInTheProgramsSkinFolder)
{
    struct Case
    {
        const char* file;
        int size; // drawn at twice the 12 pixels the phone marks are shown at
    };
    const Case cases[] = {{"SendSMS.png", 24},   {"ReceiveSMS.png", 24}, {"Tip_Succeed.png", 16},
                          {"Tip_False.png", 16}, {"Tip_Remind.png", 16}, {"Tip_Notice.png", 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QImage icon(QStringLiteral(KWZKF_ARTWORK_DIR "/program/Skins/") + QLatin1String(c.file));
        ASSERT_FALSE(icon.isNull());
        EXPECT_EQ(icon.size(), QSize(c.size, c.size));
        EXPECT_EQ(icon.pixelColor(0, 0).alpha(), 0) << "drawn on a clear ground";
    }
}

} // namespace
