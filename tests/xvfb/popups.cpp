// The pop-ups of the real client, signed in as the demo clerk against the
// simulated service: a visitor arrives and the arrival box in the screen's
// corner offers a chat without taking the focus; the clerk looks at the
// visitor's card and starts the chat from the box; the clerk blocks a second
// visitor, whose later lines reach neither the log nor a box; a line to the
// hidden window raises the remind box with its one-line summary, and the
// clerk opens the chat from it: the window comes back and no box is left;
// boxes shown at once stack inside the screen's area, none over another.
#include "chat_client_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRect>
#include <QRegularExpression>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

// Named: the test programs are unity builds.
namespace xvfb_popups {

// Scripted visitors, off line until the test brings them: 刘女士 of web
// site 301 (its mini chat window is on, so a direct chat can start), 吴先生
// of 302.
constexpr int kChengdu = 70101;
const QString kChengduName = QStringLiteral("刘女士");
const QString kChengduArea = QStringLiteral("成都");
constexpr int kWuhan = 70102;
constexpr int kDemoClerk = 9001;

const QString kWuhanLine = QStringLiteral("保修期是多久？");
const QString kBlockedLine = QStringLiteral("屏蔽后的一行");
const QString kBlockedNotice = QStringLiteral("访客已被屏蔽！");
// Two lines in one message, with an emoticon: the box shows one line.
const QString kHiddenLineFirst = QStringLiteral("何时");
const QString kHiddenLineSecond = QStringLiteral("发货？");

// The pop-ups' corner: right edge 21 pixels inside the available area's,
// bottom edge 1 pixel above its bottom.
constexpr int kCornerRightInset = 21;
constexpr int kCornerBottomInset = 1;

class PopupsOnScreen : public vztest::ChatClientTest
{
protected:
    void SetUp() override
    {
        vztest::ChatClientTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_EQ(m_client.ask("popup-count start"), "ok");
    }

    static QJsonObject step(int visitor, const char* what, const QString& text = QString())
    {
        QJsonObject out{{"visitor", visitor}, {"do", what}};
        if (!text.isEmpty())
            out.insert("text", text);
        return out;
    }

    QJsonObject popup(const char* box) { return jsonAnswer(QString("popup-state ") + box); }
    QJsonObject panelState() { return jsonAnswer("panel-state"); }

    // Waits until the box's state satisfies check; the last state is kept.
    bool waitForPopup(const char* box, const std::function<bool(const QJsonObject&)>& check,
                      const QString& what)
    {
        return m_client.waitUntil(
            [&]() {
                m_state = popup(box);
                return check(m_state);
            },
            what);
    }

    static bool labelsContain(const QJsonObject& state, const QString& text)
    {
        for (const QJsonValue& label : state.value("labels").toArray()) {
            if (label.toString().contains(text))
                return true;
        }
        return false;
    }

    static QJsonObject button(const QJsonObject& state, const QString& text)
    {
        for (const QJsonValue& b : state.value("buttons").toArray()) {
            if (b.toObject().value("text").toString() == text)
                return b.toObject();
        }
        return QJsonObject();
    }

    // The box sits in the corner of the available area of its screen.
    static void expectInTheCorner(const QJsonObject& state)
    {
        const QJsonArray frame = state.value("frame").toArray();
        const QJsonArray area = state.value("area").toArray();
        ASSERT_EQ(frame.size(), 4);
        ASSERT_EQ(area.size(), 4);
        EXPECT_EQ(frame[0].toInt() + frame[2].toInt(), area[0].toInt() + area[2].toInt() - kCornerRightInset)
            << QJsonDocument(state).toJson().toStdString();
        EXPECT_EQ(frame[1].toInt() + frame[3].toInt(), area[1].toInt() + area[3].toInt() - kCornerBottomInset)
            << QJsonDocument(state).toJson().toStdString();
    }

    std::string stateText() const { return QJsonDocument(m_state).toJson().toStdString(); }

    static QRect rectOf(const QJsonValue& value)
    {
        const QJsonArray r = value.toArray();
        return r.size() == 4 ? QRect(r[0].toInt(), r[1].toInt(), r[2].toInt(), r[3].toInt()) : QRect();
    }

    // Inside the available area of its screen, and over none of the other
    // boxes shown.
    static void expectClearOfTheOthers(const QJsonObject& state, const std::vector<QJsonObject>& others)
    {
        const QRect frame = rectOf(state.value("frame"));
        ASSERT_FALSE(frame.isEmpty()) << QJsonDocument(state).toJson().toStdString();
        EXPECT_TRUE(rectOf(state.value("area")).contains(frame))
            << QJsonDocument(state).toJson().toStdString();
        for (const QJsonObject& other : others) {
            if (other.value("shown").toBool()) {
                EXPECT_FALSE(frame.intersects(rectOf(other.value("frame"))))
                    << QJsonDocument(state).toJson().toStdString() << " covers "
                    << QJsonDocument(other).toJson().toStdString();
            }
        }
    }

    QJsonObject m_state;
};

TEST_F(PopupsOnScreen,
       ClerkStartsAChatFromTheArrivalBoxBlocksASecondVisitorAndOpensAHiddenChatFromTheRemindBox)
{
    // A visitor arrives: the box in the corner names it and offers a chat,
    // and the clerk's window keeps the focus.
    playVisitor({step(kChengdu, "arrive")});
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(waitForPopup(
        "arrival",
        [](const QJsonObject& s) {
            return s.value("shown").toBool() &&
                   s.value("title").toString().contains(QString::number(kChengdu));
        },
        "the arrival box of " + kChengduName))
        << stateText() << m_lastAnswer.toStdString();
    EXPECT_TRUE(
        m_state.value("title").toString().startsWith(QString::number(kChengdu) + QStringLiteral("登入")))
        << stateText();
    EXPECT_TRUE(labelsContain(m_state, kChengduArea)) << stateText();
    EXPECT_FALSE(m_state.value("active").toBool()) << "the arrival box took the focus";
    expectInTheCorner(m_state);
    const QJsonObject chat = button(m_state, QStringLiteral("对话"));
    ASSERT_TRUE(chat.value("shown").toBool()) << "the box offers no chat: " << stateText();

    // 查看: the hover card with the visitor's details.
    ASSERT_EQ(m_client.ask("popup-click arrival " + QUrl::toPercentEncoding(QStringLiteral("查看"))), "ok");
    EXPECT_TRUE(waitForPopup(
        "hover",
        [](const QJsonObject& s) { return s.value("shown").toBool() && labelsContain(s, kChengduName); },
        "the hover card of " + kChengduName))
        << stateText();
    // Beside the box, not under it.
    expectClearOfTheOthers(m_state, {popup("arrival")});

    // 对话: the direct chat starts, the service hears of it and the panel
    // shows the conversation; the box stays.
    int mark = m_service.mark();
    ASSERT_EQ(m_client.ask("popup-click arrival " + QUrl::toPercentEncoding(QStringLiteral("对话"))), "ok");
    const QJsonObject taken = m_service.waitFor(
        [](const QJsonObject& e) {
            return e.value("service").toString() == "remote_api" &&
                   e.value("kind").toString() == "visitor_state" &&
                   e.value("visitorid").toInt() == kChengdu && e.value("recepclerkid").toInt() == kDemoClerk;
        },
        mark);
    EXPECT_FALSE(taken.isEmpty()) << "the service heard of no direct chat: "
                                  << m_service.error().toStdString();
    ASSERT_TRUE(m_client.waitUntil(
        [&]() {
            return panelState().value("visitor").toArray() == QJsonArray{1, kChengdu};
        },
        "the chat panel shows " + kChengduName))
        << m_lastAnswer.toStdString();
    EXPECT_TRUE(popup("arrival").value("held").toBool());

    // A second visitor writes; the clerk opens that chat and blocks it.
    playVisitor({step(kWuhan, "arrive"), step(kWuhan, "chat", kWuhanLine)});
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(
        m_client.waitUntil([&]() { return m_client.ask(QString("chat-current 1 %1").arg(kWuhan)) == "ok 0"; },
                           "the conversation of the second visitor"));
    ASSERT_TRUE(m_client.waitUntil(
        [&]() {
            return panelState().value("visitor").toArray() == QJsonArray{1, kWuhan} &&
                   logText().contains(kWuhanLine);
        },
        "the second visitor's line in the panel"))
        << m_lastAnswer.toStdString() << m_lastLog.toStdString();
    ASSERT_TRUE(
        m_client.waitUntil([&]() { return m_client.ask("panel-block") == "ok"; }, "the title's block button"))
        << m_client.ask("panel-block").toStdString();
    ASSERT_TRUE(m_client.waitUntil([&]() { return logText().contains(kBlockedNotice); }, "the block notice"))
        << m_lastLog.toStdString();
    EXPECT_EQ(m_client.ask("panel-block").left(5), "error") << "the title still offers blocking";

    // The window is hidden; the blocked visitor writes, then the first one:
    // the lines come in this order, so once the first visitor's box shows,
    // the blocked line was dropped.
    ASSERT_EQ(m_client.ask("main-window hide"), "ok");
    ASSERT_TRUE(m_client.waitUntil([&]() { return m_client.ask("main-window state").contains("shown=0"); },
                                   "the main window hidden"));
    playVisitor({step(kWuhan, "chat", kBlockedLine),
                 QJsonObject{{"visitor", kChengdu},
                             {"do", "chat"},
                             {"text", kHiddenLineFirst + "\n" + kHiddenLineSecond},
                             {"emotions", QJsonArray{"e01"}}}});
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(waitForPopup(
        "remind",
        [](const QJsonObject& s) { return s.value("shown").toBool() && labelsContain(s, kHiddenLineFirst); },
        "the remind box of the hidden chat"))
        << stateText() << m_lastAnswer.toStdString();
    QString summary;
    for (const QJsonValue& label : m_state.value("labels").toArray()) {
        if (label.toString().contains(kHiddenLineFirst))
            summary = label.toString();
    }
    // One line: the break is gone and the emoticon is named.
    EXPECT_FALSE(summary.contains('\n')) << summary.toStdString();
    EXPECT_TRUE(summary.startsWith(kHiddenLineFirst + kHiddenLineSecond)) << summary.toStdString();
    EXPECT_TRUE(summary.contains(QStringLiteral("[表情]"))) << summary.toStdString();
    EXPECT_TRUE(m_state.value("icon").toBool()) << "no picture for a chat message";
    EXPECT_FALSE(m_state.value("active").toBool()) << "the remind box took the focus";
    // In the corner, or above the arrival box when that one is still shown.
    const QJsonObject arrival = popup("arrival");
    if (arrival.value("shown").toBool()) {
        const QRect below = rectOf(arrival.value("frame"));
        const QRect frame = rectOf(m_state.value("frame"));
        EXPECT_LT(frame.bottom(), below.top()) << stateText();
        EXPECT_EQ(frame.right(), below.right()) << stateText();
        expectClearOfTheOthers(m_state, {arrival, popup("hover")});
    } else {
        expectInTheCorner(m_state);
    }
    EXPECT_FALSE(logText().contains(kBlockedLine))
        << "a blocked visitor's line was shown: " << m_lastLog.toStdString();

    // 立即查看: the chat comes to the front in the shown window, and the
    // core lets the box go.
    ASSERT_EQ(m_client.ask("popup-click remind " + QUrl::toPercentEncoding(QStringLiteral("立即查看"))),
              "ok");
    ASSERT_TRUE(m_client.waitUntil(
        [&]() {
            return m_client.ask("main-window state").contains("shown=1") &&
                   panelState().value("visitor").toArray() == QJsonArray{1, kChengdu};
        },
        "the main window with the chat of " + kChengduName))
        << m_client.ask("main-window state").toStdString() << m_lastAnswer.toStdString();
    EXPECT_TRUE(
        m_client.waitUntil([&]() { return logText().contains(kHiddenLineSecond); }, "the line in the log"))
        << m_lastLog.toStdString();
    EXPECT_FALSE(popup("remind").value("held").toBool()) << "the core still holds the remind box";
    // Only the arrival box, kept for the next arrival, is left.
    EXPECT_TRUE(m_client.waitUntil([&]() { return m_client.ask("popup-count").startsWith("ok windows=1 "); },
                                   "the remind box deleted"))
        << m_client.ask("popup-count").toStdString();
}

TEST_F(PopupsOnScreen, TheRemindBoxTheArrivalBoxAndTheHoverCardStackWithoutCoveringEachOther)
{
    // A line of a hidden chat, its visitor's arrival box closed by the
    // clerk: the remind box.
    playVisitor({step(kWuhan, "arrive"), step(kWuhan, "chat", kWuhanLine)});
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(waitForPopup(
        "arrival", [](const QJsonObject& s) { return s.value("shown").toBool(); }, "the first arrival box"))
        << stateText();
    ASSERT_EQ(m_client.ask("popup-dismiss arrival"), "ok");
    ASSERT_TRUE(waitForPopup(
        "arrival", [](const QJsonObject& s) { return !s.value("shown").toBool(); }, "the arrival box closed"))
        << stateText();
    ASSERT_EQ(m_client.ask("main-window hide"), "ok");
    playVisitor({step(kWuhan, "chat", kHiddenLineFirst)});
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(waitForPopup(
        "remind",
        [](const QJsonObject& s) { return s.value("shown").toBool() && labelsContain(s, kHiddenLineFirst); },
        "the remind box"))
        << stateText();
    const QJsonObject remind = m_state;
    expectClearOfTheOthers(remind, {popup("arrival")});

    // A visitor arrives meanwhile: its box stands above the remind box.
    playVisitor({step(kChengdu, "arrive")});
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(waitForPopup(
        "arrival",
        [](const QJsonObject& s) {
            return s.value("shown").toBool() &&
                   s.value("title").toString().contains(QString::number(kChengdu));
        },
        "the arrival box"))
        << stateText();
    const QJsonObject arrival = m_state;
    ASSERT_TRUE(popup("remind").value("shown").toBool()) << "the remind box went";
    expectClearOfTheOthers(arrival, {popup("remind")});
    EXPECT_LT(rectOf(arrival.value("frame")).bottom(), rectOf(remind.value("frame")).top())
        << "the newest stands above";
    EXPECT_TRUE(button(arrival, QStringLiteral("查看")).value("shown").toBool()) << stateText();

    // The hover card opens beside the arrival box, over neither box.
    ASSERT_EQ(m_client.ask("popup-click arrival " + QUrl::toPercentEncoding(QStringLiteral("查看"))), "ok");
    ASSERT_TRUE(waitForPopup(
        "hover", [](const QJsonObject& s) { return s.value("shown").toBool(); }, "the hover card"))
        << stateText();
    expectClearOfTheOthers(m_state, {popup("arrival"), popup("remind")});
}

TEST_F(PopupsOnScreen, HostileVisitorTextsShowAsTextInTheArrivalBoxHoverCardAndRemindBox)
{
    // Markup, an entity and a script where the boxes show outside texts.
    const QString name = QStringLiteral("<b>武</b>&amp;");
    // Short enough for the source line to show them whole.
    const QString area = QStringLiteral("<i>区</i>");
    const QString referrer = QStringLiteral("<a>来</a>");
    const QString keyword = QStringLiteral("<u>词</u>");
    const QString page = QStringLiteral("<s>页</s><script>x</script>");
    const QString line = QStringLiteral("<b>粗</b>&amp;<br>");

    renameVisitor(kWuhan, name);
    if (HasFatalFailure())
        return;

    playVisitor({QJsonObject{{"visitor", kWuhan},
                             {"do", "arrive"},
                             {"page", page},
                             {"area", area},
                             {"referrer", referrer},
                             {"keyword", keyword}}});
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(waitForPopup(
        "arrival",
        [](const QJsonObject& s) {
            return s.value("shown").toBool() && s.value("title").toString().contains(QString::number(kWuhan));
        },
        "the arrival box of the hostile visitor"))
        << stateText() << m_lastAnswer.toStdString();
    for (const QString& text : {area, referrer, keyword, page}) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_TRUE(labelsContain(m_state, text)) << stateText();
    }

    ASSERT_EQ(m_client.ask("popup-click arrival " + QUrl::toPercentEncoding(QStringLiteral("查看"))), "ok");
    EXPECT_TRUE(waitForPopup(
        "hover", [&](const QJsonObject& s) { return s.value("shown").toBool() && labelsContain(s, name); },
        "the hover card with the name as it came"))
        << stateText();

    ASSERT_EQ(m_client.ask("main-window hide"), "ok");
    playVisitor({step(kWuhan, "chat", line)});
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(waitForPopup(
        "remind", [&](const QJsonObject& s) { return s.value("shown").toBool() && labelsContain(s, line); },
        "the remind box with the line as it came"))
        << stateText();
}

// A break in a visitor's name or in an offered file's name once made a line
// of its own in the remind box: a second line that read as a notice of the
// client, the end of the summary pushed out of the box, the client's words
// on the wrong side of a right-to-left name. Each break shows as a blank.
TEST_F(PopupsOnScreen, ABreakInANameOrAFileNameShowsAsABlankInTheRemindBox)
{
    // Short enough for the summary to show whole on its two lines.
    const QString name = QString::fromUtf8("Tom\n系统通知");
    const QString file = QString::fromUtf8("E\u2029שלום 4.pdf");
    const QString nameShown = QString::fromUtf8("Tom 系统通知");
    const QString fileShown = QString::fromUtf8("E שלום 4.pdf");
    renameVisitor(kChengdu, name);
    if (HasFatalFailure())
        return;
    playVisitor({step(kChengdu, "arrive")});
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(waitForPopup(
        "arrival", [](const QJsonObject& s) { return s.value("shown").toBool(); }, "the arrival box"))
        << stateText();
    ASSERT_EQ(m_client.ask("popup-dismiss arrival"), "ok");
    ASSERT_EQ(m_client.ask("main-window hide"), "ok");
    playVisitor({QJsonObject{{"visitor", kChengdu}, {"do", "offer"}, {"file", file}}});
    if (HasFatalFailure())
        return;
    const QString tail = QStringLiteral("\"传输请求!");
    ASSERT_TRUE(waitForPopup(
        "remind",
        [&](const QJsonObject& s) {
            return s.value("shown").toBool() && labelsContain(s, QStringLiteral("发起文件"));
        },
        "the remind box of the file offer"))
        << stateText();
    QString summary;
    for (const QJsonValue& label : m_state.value("labels").toArray()) {
        if (label.toString().contains(QStringLiteral("发起文件")))
            summary = label.toString();
    }
    // Two lines at most, broken by the box: nothing of the name or the
    // file name stands on a line of its own.
    const QStringList lines = summary.split(QRegularExpression(QStringLiteral("[\n\u2028\u2029]")));
    EXPECT_LE(lines.size(), 2) << summary.toStdString();
    for (const QString& line : lines)
        EXPECT_FALSE(line.startsWith(QStringLiteral("系统通知"))) << summary.toStdString();
    QString joined = lines.join(QString());
    joined.remove(QChar(0x2068)).remove(QChar(0x2069)).remove(QLatin1Char(' '));
    EXPECT_EQ(joined,
              QString(QStringLiteral("访客") + nameShown + QStringLiteral("发起文件\"") + fileShown + tail)
                  .remove(QLatin1Char(' ')))
        << summary.toStdString();

    // What the box draws: the name and the client's words in their order,
    // the end of the summary after the file name.
    QString painted = m_state.value("painted").toString();
    painted.remove(QLatin1Char(' '));
    const int start = painted.indexOf(
        QString(QStringLiteral("访客") + nameShown + QStringLiteral("发起文件\"")).remove(QLatin1Char(' ')));
    EXPECT_GE(start, 0) << painted.toStdString();
    const int end = painted.indexOf(QStringLiteral(".pdf") + tail);
    EXPECT_GT(end, start) << painted.toStdString();
    for (const QString& word : {QStringLiteral("E"), QStringLiteral("שלום"), QStringLiteral("4")}) {
        const int at = painted.indexOf(word, std::max(start, 0));
        EXPECT_TRUE(at > start && at < end) << word.toStdString() << " in " << painted.toStdString();
    }
}

} // namespace xvfb_popups
