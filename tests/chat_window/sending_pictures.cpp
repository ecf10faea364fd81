// Messages with pictures: shown at once, uploaded picture by picture, and
// sent once the last upload has reported, with the addresses in place of the
// file names. Results find their message by the picture's file name and the
// visitor it was uploaded for, whatever other lines did in between.
#include "sending_fixture.h"

#include <gtest/gtest.h>

namespace sending_pictures_test {

using vztest::SendingReadBack;
using vztest::SendingTest;

class SendingPictures : public SendingTest
{
protected:
    // "look " picture, emoticon, picture: positions 5, 6 and 7.
    void sendTwoPictures(const QString& first, const QString& second)
    {
        input()->insertPlainText("look ");
        insertImage(first);
        insertImage("/wx");
        insertImage(second);
        panel->onSendText();
    }
    void uploaded(const std::string& path, const QString& url, const TVZContactRefer& contact)
    {
        panel->onPictureUploaded(1, url, QString::fromStdString(path), contact);
    }
    TVZContactRefer shown() const { return panel->currentContact(); }
};

TEST_F(SendingPictures, AMessageWithTwoPicturesGoesOutAfterTheSecondUploadWithBothAddresses)
{
    const int counter = panel->messageCounter();
    sendTwoPictures("3_1797328800.JPG", "3_1797328800-2.JPG");

    EXPECT_EQ(panel->messageCounter(), counter + 1) << "shown at once";
    EXPECT_TRUE(handler->sentLines.empty());
    ASSERT_EQ(handler->uploads.size(), 2u);
    EXPECT_EQ(handler->uploads[0].path, picturePath("3_1797328800.JPG"));
    EXPECT_EQ(handler->uploads[1].path, picturePath("3_1797328800-2.JPG"));
    for (const auto& upload : handler->uploads)
        EXPECT_EQ(upload.contact, visitorKey(kSendingVisitorId));
    ASSERT_EQ(panel->pendingPictureMessages().size(), 1u);
    EXPECT_TRUE(input()->toPlainText().isEmpty());

    // The second picture reports first; the message waits for the other.
    uploaded(handler->uploads[1].path, "https://img.example.com/b.jpg", shown());
    EXPECT_TRUE(handler->sentLines.empty());
    uploaded(handler->uploads[0].path, "https://img.example.com/a.jpg", shown());

    ASSERT_EQ(handler->sentLines.size(), 1u);
    EXPECT_EQ(handler->sentLines[0].visitor, visitorKey(kSendingVisitorId));
    SendingReadBack back(handler->sentLines[0].xml);
    EXPECT_EQ(back.text, "look    ");
    ASSERT_EQ(back.message.items().size(), 3);
    const QList<SVZChatImageItem>& items = back.message.items();
    EXPECT_EQ(items[0].position(), 5);
    EXPECT_EQ(items[0].content(), "https://img.example.com/a.jpg");
    EXPECT_FALSE(items[0].isEmotion());
    EXPECT_EQ(items[1].position(), 6);
    EXPECT_EQ(items[1].content(), "/wx");
    EXPECT_TRUE(items[1].isEmotion());
    EXPECT_EQ(items[2].position(), 7);
    EXPECT_EQ(items[2].content(), "https://img.example.com/b.jpg");
    EXPECT_TRUE(panel->pendingPictureMessages().empty());
}

TEST_F(SendingPictures, LinesShownMeanwhileDoNotKeepAMessageFromItsUploads)
{
    // The pictures were put in under counter 1; lines move the counter on
    // before the message is sent and while it waits.
    input()->setPlainText("first");
    panel->onSendText();
    sendTwoPictures("1_1797328800.JPG", "1_1797328801.JPG");
    input()->setPlainText("meanwhile");
    panel->onSendText();
    ASSERT_EQ(handler->sentLines.size(), 2u);

    uploaded(handler->uploads[0].path, "https://img.example.com/1.jpg", shown());
    uploaded(handler->uploads[1].path, "https://img.example.com/2.jpg", shown());
    ASSERT_EQ(handler->sentLines.size(), 3u);
    SendingReadBack back(handler->sentLines[2].xml);
    ASSERT_EQ(back.message.items().size(), 3);
    EXPECT_EQ(back.message.items()[0].content(), "https://img.example.com/1.jpg");
    EXPECT_EQ(back.message.items()[2].content(), "https://img.example.com/2.jpg");
    EXPECT_TRUE(panel->pendingPictureMessages().empty());
}

TEST_F(SendingPictures, AFailedUploadLeavesItsPictureEmptyAndTheMessageStillGoes)
{
    sendTwoPictures("1_1797328800.JPG", "1_1797328800-2.JPG");
    uploaded(handler->uploads[0].path, QString(), shown());
    uploaded(handler->uploads[1].path, "https://img.example.com/2.jpg", shown());
    ASSERT_EQ(handler->sentLines.size(), 1u);
    SendingReadBack back(handler->sentLines[0].xml);
    ASSERT_EQ(back.message.items().size(), 3);
    EXPECT_EQ(back.message.items()[0].content(), "");
    EXPECT_EQ(back.message.items()[2].content(), "https://img.example.com/2.jpg");
}

TEST_F(SendingPictures, AResultForNoWaitingPictureIsDropped)
{
    sendTwoPictures("1_1797328800.JPG", "1_1797328800-2.JPG");
    struct Case
    {
        const char* what;
        std::string path;
        TVZContactRefer contact;
    };
    TVZVisitorRefer other = addVisitor(42, VisitorChatting);
    const Case cases[] = {
        {"unknown name", picturePath("1_1797328800-3.JPG"), shown()},
        {"same number, other time", picturePath("1_1797328801.JPG"), shown()},
        {"uploaded for another visitor", handler->uploads[0].path, TVZContactRefer(other)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uploaded(c.path, "https://img.example.com/x.jpg", c.contact);
        ASSERT_EQ(panel->pendingPictureMessages().size(), 1u);
        EXPECT_EQ(panel->pendingPictureMessages()[0].waitingPictures.size(), 2);
    }
    EXPECT_TRUE(handler->sentLines.empty());
}

TEST_F(SendingPictures, AMessageWhosePictureCannotBeUploadedIsNotKeptWaiting)
{
    // The core cannot open the picture: no result will ever come for it.
    handler->uploadResult = -1;
    sendTwoPictures("1_1797328800.JPG", "1_1797328800-2.JPG");
    EXPECT_EQ(handler->uploads.size(), 1u) << "the second picture is not uploaded for nothing";
    EXPECT_TRUE(panel->pendingPictureMessages().empty());
    EXPECT_TRUE(input()->toPlainText().isEmpty());

    uploaded(handler->uploads[0].path, "https://img.example.com/1.jpg", shown());
    EXPECT_TRUE(handler->sentLines.empty());
}

TEST_F(SendingPictures, TheSamePictureSentToTwoVisitorsCompletesEachVisitorsOwnMessage)
{
    // A picture copied from the log goes to a second visitor while the
    // first visitor's message still waits for the same file.
    const QString picture = "1_1797328800.JPG";
    input()->insertPlainText("A");
    insertImage(picture);
    panel->onSendText();
    TVZVisitorRefer second = addVisitor(42, VisitorChatting);
    second->setReceptionClerkId(kOwnClerkId);
    openChatWith(second);
    input()->insertPlainText("B");
    insertImage(picture);
    panel->onSendText();
    ASSERT_EQ(handler->uploads.size(), 2u);
    EXPECT_EQ(handler->uploads[0].path, handler->uploads[1].path);

    uploaded(handler->uploads[1].path, "https://img.example.com/b.jpg", TVZContactRefer(second));
    ASSERT_EQ(handler->sentLines.size(), 1u);
    EXPECT_EQ(handler->sentLines[0].visitor, visitorKey(42));
    EXPECT_EQ(SendingReadBack(handler->sentLines[0].xml).text, "B ");

    uploaded(handler->uploads[0].path, "https://img.example.com/a.jpg", TVZContactRefer(visitor));
    ASSERT_EQ(handler->sentLines.size(), 2u);
    EXPECT_EQ(handler->sentLines[1].visitor, visitorKey(kSendingVisitorId));
    EXPECT_EQ(SendingReadBack(handler->sentLines[1].xml).text, "A ");
}

TEST_F(SendingPictures, AMessageWaitsAcrossSwitchingAndClosingAndGoesToItsVisitor)
{
    sendTwoPictures("1_1797328800.JPG", "1_1797328800-2.JPG");
    TVZVisitorRefer other = addVisitor(42, VisitorChatting);
    panel->switchChatVisitor(visitorKey(42));
    panel->closeChat(visitorKey(42));
    ASSERT_EQ(panel->pendingPictureMessages().size(), 1u);

    uploaded(handler->uploads[0].path, "https://img.example.com/1.jpg", TVZContactRefer(visitor));
    uploaded(handler->uploads[1].path, "https://img.example.com/2.jpg", TVZContactRefer(visitor));
    ASSERT_EQ(handler->sentLines.size(), 1u);
    EXPECT_EQ(handler->sentLines[0].visitor, visitorKey(kSendingVisitorId));
}

} // namespace sending_pictures_test
