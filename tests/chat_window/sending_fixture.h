#pragma once
// The chat panel with a visitor in conversation, an emoticon set of two
// emoticons whose pictures lie in a private folder, and the clerk's stored
// chat font; what the panel sends is read back from the recording handler.

#include "chat_fixture.h"

#include "VZAppFolders.h"
#include "VZEmotionSet.h"
#include "VZRichEditWidget.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace vztest {

class SendingTest : public ChatPanelTest
{
protected:
    static constexpr int kSendingVisitorId = 41;
    static constexpr int kSendingOwnUserId = 7001;

    void SetUp() override
    {
        ChatPanelTest::SetUp();
        ASSERT_TRUE(emotionDir.isValid());
        addSendingEmotion("/wx", "[微笑]", "smile.png");
        addSendingEmotion("/ku", "[哭]", "cry.png");

        SVZChatFont font;
        font.size = SVZChatFont::kSize;
        font.mask = SVZChatFont::kMask;
        font.faceName = "宋体";
        font.height = 9 * 20;
        font.weight = 400;
        handler->storedFont = font;
        handler->ownClerk.setKey(CVZContact::KindClerk, kSendingOwnUserId);
        handler->ownClerk.setName("clerk01");
        panel->applyFontSetting();

        visitor = addVisitor(kSendingVisitorId, VisitorChatting, "张三");
        visitor->setReceptionClerkId(kOwnClerkId);
        openChatWith(visitor);
        ASSERT_EQ(panel->currentContact()->key(), visitorKey(kSendingVisitorId));
        log.calls.clear();
    }
    void TearDown() override
    {
        CVZEmotionSet::clear();
        ChatPanelTest::TearDown();
    }

    void addSendingEmotion(const QString& symbol, const QString& textSymbol, const QString& file)
    {
        const QString path = emotionDir.path() + "/" + file;
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::yellow);
        ASSERT_TRUE(image.save(path));
        auto item = std::make_unique<SVZEmotionItem>();
        item->setName(textSymbol);
        item->setSymbol(symbol);
        item->setTextSymbol(textSymbol);
        item->setPicPath(path);
        ASSERT_TRUE(CVZEmotionSet::add(std::move(item)));
    }

    CVZRichEditWidget* input() const { return panel->input(); }
    // An emoticon by its symbol, or a picture by its file name, at the cursor.
    void insertImage(const QString& name)
    {
        SVZEmotionItem item;
        const QString file = CVZEmotionSet::findBySymbol(name, item) ? item.picPath() : QString();
        input()->insertEmotion(name, file);
    }

    // What the clerk's picture at `name` is uploaded from.
    static std::string picturePath(const QString& name) { return userEmotionFolder() + name.toStdString(); }

    QTemporaryDir emotionDir;
    TVZVisitorRefer visitor;
};

// A chat message read back: its text, font and items.
struct SendingReadBack
{
    explicit SendingReadBack(const std::string& xml) { message.parseXml(xml, text, font); }
    CVZChatMessageFormat message;
    QString text;
    SVZChatFont font;
};

} // namespace vztest
