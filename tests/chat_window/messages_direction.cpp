// Names in the chat log beside the client's own words, as the page draws
// them: a right-to-left name (Hebrew, Arabic, digits after Arabic letters)
// leaves the id after it and the words of a tip around it in their order.
#include "direction_order.h"
#include "messages_fixture.h"

#include "VZChatMessageFormat.h"
#include "VZChattingMsg.h"
#include "VZScriptText.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

using namespace vztest;
using messagestest::MessagesLogTest;

constexpr int kDirectionVisitorId = 70145;
constexpr int kDirectionLogWidth = 600;
constexpr int kDirectionLogHeight = 400;

// Names tried in a trial page of this WebKit: an Arabic word followed by
// digits was drawn over the id after the name.
const char* const kDirectionNames[] = {
    "1.2.3 שלום abc العربية", "العربية", "שלום 123", "abc العربية 12", "محمد 2024", "Tom",
};

class MessagesDirection : public MessagesLogTest
{
protected:
    void SetUp() override
    {
        MessagesLogTest::SetUp();
        if (HasFatalFailure())
            return;
        // As wide as a chat window's log: each header and tip on one line.
        panel->chatLog()->view()->resize(kDirectionLogWidth, kDirectionLogHeight);
        panel->chatLog()->view()->page()->setViewportSize(QSize(kDirectionLogWidth, kDirectionLogHeight));
    }

    // The characters of the last element that selector finds in the log,
    // each with its drawn box's left and right edges.
    std::vector<SDrawnGlyph> drawnGlyphs(const QString& selector) const
    {
        const QString found =
            js(QStringLiteral(
                   "(function(){var all=document.querySelectorAll(%1);if(!all.length)return '';"
                   "var e=all[all.length-1],out=[];"
                   "var w=document.createTreeWalker(e,NodeFilter.SHOW_TEXT,null,false),n;"
                   "while((n=w.nextNode())){for(var i=0;i<n.data.length;++i){var r=document.createRange();"
                   "r.setStart(n,i);r.setEnd(n,i+1);var b=r.getBoundingClientRect();"
                   "out.push([n.data.charCodeAt(i),b.left,b.right]);}}return JSON.stringify(out);})()")
                   .arg(vzscript::jsString(selector)));
        std::vector<SDrawnGlyph> glyphs;
        for (const QJsonValue& value : QJsonDocument::fromJson(found.toUtf8()).array()) {
            const QJsonArray glyph = value.toArray();
            glyphs.push_back(
                {QChar(ushort(glyph.at(0).toInt())), glyph.at(1).toDouble(), glyph.at(2).toDouble()});
        }
        return glyphs;
    }
};

TEST_F(MessagesDirection, ARightToLeftNameLeavesTheIdAfterItInTheHeaderAsDrawn)
{
    handler->serverNow = static_cast<int>(kChatFixtureUtcMs / 1000);
    int id = kDirectionVisitorId;
    for (const char* name : kDirectionNames) {
        SCOPED_TRACE(name);
        const TVZVisitorRefer visitor = addVisitor(id++, VisitorChatting, name);
        CVZChattingMsg message;
        message.text = CVZChatMessageFormat().toXmlText(QStringLiteral("你好"), SVZChatFont());
        message.time = handler->serverNow;
        ASSERT_EQ(panel->showChatRecord(TVZContactRefer(visitor), TVZChattingMsgRefer(message)), 0);
        const std::vector<SDrawnGlyph> header = drawnGlyphs(QStringLiteral("#contentbox .sender"));
        ASSERT_FALSE(header.empty());
        EXPECT_EQ(outOfOrder(header, {QString::fromUtf8(name)}).toStdString(), "");

        // A history line names its sender the same way.
        SVZChatHistoryRecord history;
        history.name = name;
        history.content = message.text;
        history.time = handler->serverNow;
        history.type = 1;
        ASSERT_EQ(panel->appendHistoryMessage(history), 0);
        const std::vector<SDrawnGlyph> historyHeader = drawnGlyphs(QStringLiteral("#contentbox .sender"));
        EXPECT_EQ(outOfOrder(historyHeader, {QString::fromUtf8(name)}).toStdString(), "");
    }
}

TEST_F(MessagesDirection, RightToLeftNamesInATransferTipAndTheLastChatBlockKeepTheWordsAroundThem)
{
    handler->serverNow = static_cast<int>(kChatFixtureUtcMs / 1000);
    const QString clerk = QString::fromUtf8("محمد 7");
    const QString visitor = QString::fromUtf8("1.2.3 שלום abc العربية");
    ASSERT_EQ(panel->showTipInfo(0, handler->serverNow, QString::fromUtf8("客服@@将该访客@@转交给您。"),
                                 {clerk, visitor}),
              0);
    EXPECT_EQ(outOfOrder(drawnGlyphs(QStringLiteral("#contentbox .TipInfo")), {clerk, visitor}).toStdString(),
              "");
    panel->showLastChatTip(clerk);
    EXPECT_EQ(
        outOfOrder(drawnGlyphs(QStringLiteral("#contentbox .LastChattingHistroyTip")), {clerk}).toStdString(),
        "");
}

} // namespace
