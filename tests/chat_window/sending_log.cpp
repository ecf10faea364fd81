// What the clerk sees of a send in the log: the own line at once, and a line
// that did not go shown as not sent, in the log of the visitor it was for.
#include "messages_fixture.h"

#include "VZRichEditWidget.h"

#include <gtest/gtest.h>

namespace sending_log_test {

constexpr int kSendingLogVisitor = 61;
constexpr int kSendingLogOther = 62;
const QString kSendingLogUnsentLine = QStringLiteral("此消息未发送。");
const QString kSendingLogUnsentPictures = QStringLiteral("含图片的消息未发送。");

class SendingLog : public messagestest::MessagesLogTest
{
protected:
    void SetUp() override
    {
        MessagesLogTest::SetUp();
        if (HasFatalFailure())
            return;
        handler->ownKey = SVZContactKey(CVZContact::KindClerk, 7001);
        handler->ownClerk.setKey(CVZContact::KindClerk, 7001);
        handler->ownClerk.setName("clerk01");
        handler->storedFont.mask = SVZChatFont::kMask;
        handler->storedFont.faceName = "宋体";
        handler->storedFont.height = 180;
        visitor = addVisitor(kSendingLogVisitor, VisitorChatting, "张三");
        visitor->setReceptionClerkId(kOwnClerkId);
        other = addVisitor(kSendingLogOther, VisitorChatting, "李四");
        other->setReceptionClerkId(kOwnClerkId);
        openChatWith(visitor);
    }

    void send(const QString& text, const QString& picture = QString())
    {
        panel->input()->insertPlainText(text);
        if (!picture.isEmpty())
            panel->input()->insertEmotion(picture, QString());
        panel->onSendText();
    }
    void uploadedAll(const QString& url)
    {
        const std::vector<vztest::RecordingMainHandler::Upload> uploads = handler->uploads;
        for (const auto& upload : uploads)
            panel->onPictureUploaded(
                1, url, QString::fromStdString(upload.path),
                TVZContactRefer(upload.contact.id == kSendingLogOther ? other : visitor));
    }
    int countEntriesWith(const QString& text) const
    {
        int n = 0;
        for (const messagestest::SLogEntry& entry : entries())
            n += entry.text.contains(text) ? 1 : 0;
        return n;
    }
    // The last entry's text with the blanks the log keeps as they were typed.
    QString lastText() const { return lastEntry().text.replace(QChar(0xA0), QLatin1Char(' ')); }

    TVZVisitorRefer visitor;
    TVZVisitorRefer other;
};

TEST_F(SendingLog, ASentLineShowsAtOnceAsTheClerksOwnUnderTheNextNumber)
{
    const int counter = panel->messageCounter();
    send("hello <b>not bold</b> \\o/");
    ASSERT_EQ(handler->sentLines.size(), 1u);
    const messagestest::SLogEntry entry = lastEntry();
    EXPECT_EQ(entry.id, QString::number(counter + 1));
    EXPECT_TRUE(entry.markup.contains("sender_me")) << entry.markup.toStdString();
    EXPECT_TRUE(lastText().contains("hello <b>not bold</b> \\o/")) << entry.text.toStdString();
    EXPECT_EQ(countEntriesWith(kSendingLogUnsentLine), 0);
}

TEST_F(SendingLog, ALineTheCoreDidNotTakeIsShownAsNotSent)
{
    for (const int result : {1, -1, -2}) {
        SCOPED_TRACE(result);
        handler->sendResult = result;
        send("lost line");
        EXPECT_TRUE(lastText().contains("lost line"));
        EXPECT_TRUE(lastText().contains(kSendingLogUnsentLine)) << lastText().toStdString();
    }
    EXPECT_TRUE(settle());
    EXPECT_EQ(sentinel.trips, 0);
}

TEST_F(SendingLog, APictureMessageShowsAtOnceAndIsNotedWhenTheCoreDoesNotTakeIt)
{
    handler->sendResult = 1;
    send("see", "1_1797328800.JPG");
    EXPECT_TRUE(lastText().contains("see")) << "shown while its picture uploads";
    EXPECT_EQ(countEntriesWith(kSendingLogUnsentPictures), 0);

    uploadedAll("https://img.example.com/1.jpg");
    ASSERT_EQ(handler->sentLines.size(), 1u);
    EXPECT_TRUE(lastEntry().text.contains(kSendingLogUnsentPictures));
}

TEST_F(SendingLog, APictureMessageThatDidNotGoIsNotedInTheLogOfItsVisitorWhenAnotherIsShown)
{
    handler->sendResult = 1;
    send("for 61", "1_1797328800.JPG");
    panel->switchChatVisitor(SVZContactKey(CVZContact::KindVisitor, kSendingLogOther));
    ASSERT_EQ(panel->currentContact()->key().id, kSendingLogOther);

    uploadedAll("https://img.example.com/1.jpg");
    EXPECT_EQ(countEntriesWith(kSendingLogUnsentPictures), 0) << "not in the shown visitor's log";
    EXPECT_TRUE(panel->cachedVisitorLog(SVZContactKey(CVZContact::KindVisitor, kSendingLogVisitor))
                    .contains(kSendingLogUnsentPictures));
}

} // namespace sending_log_test
