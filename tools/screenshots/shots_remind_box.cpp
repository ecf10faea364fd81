// Shots of the message-remind box: one per kind of reminder, and a chat line
// too long for the box's one line.
#include "ScreenshotRegistry.h"

#include "VZChatMessageFormat.h"
#include "VZMessageRemindWidget.h"
#include "VZSkinObject.h"

#include <string>

namespace {

TVZContactRefer remindShotVisitor()
{
    TVZVisitorRefer visitor;
    visitor->setKey(CVZContact::KindVisitor, 1024);
    visitor->setName("张先生");
    return TVZContactRefer(visitor);
}

// A visitor's line with an emoticon at its first space and a picture at its
// last character, a space as well.
std::string remindShotChatLine(const QString& text)
{
    const int emotionAt = static_cast<int>(text.indexOf(QLatin1Char(' ')));
    const int pictureAt = static_cast<int>(text.size()) - 1;
    CVZChatMessageFormat format;
    SVZChatImageItem emotion;
    emotion.setPosition(emotionAt);
    emotion.setIsEmotion(true);
    emotion.setContent(QStringLiteral("e01"));
    format.addItem(emotion);
    SVZChatImageItem picture;
    picture.setPosition(pictureAt);
    picture.setContent(QStringLiteral("3_1765800000.png"));
    format.addItem(picture);
    return format.toXmlText(text, SVZChatFont());
}

std::unique_ptr<QWidget> remindShot(int kind, const std::string& text)
{
    // An installed client's skins: the close button is one of the program's own pictures.
    CVZSkinObject::instance()->setSkin(QStringLiteral(KWZKF_ARTWORK_DIR "/program/Skins"));
    auto box = std::make_unique<CVZMessageRemindWidget>();
    box->setMessage(remindShotVisitor(), kind, text);
    return box;
}

} // namespace

KWZKF_SCREENSHOT(remind_box_message)
{
    return remindShot(CVZMessageRemindWidget::kRemindMessage,
                      remindShotChatLine(QStringLiteral("您好 在吗？ ")));
}

KWZKF_SCREENSHOT(remind_box_dialogue)
{
    return remindShot(CVZMessageRemindWidget::kRemindDialogue, "访客张先生请求对话!");
}

KWZKF_SCREENSHOT(remind_box_file)
{
    return remindShot(CVZMessageRemindWidget::kRemindFile, "访客张先生发起文件\"报价单.xlsx\"传输请求!");
}

KWZKF_SCREENSHOT(remind_box_transfer)
{
    return remindShot(CVZMessageRemindWidget::kRemindTransfer, "收到访客张先生转入!");
}

KWZKF_SCREENSHOT(remind_box_long_summary)
{
    return remindShot(CVZMessageRemindWidget::kRemindMessage,
                      remindShotChatLine(QStringLiteral(
                          "您好 我想了解一下贵公司的产品价格，\n以及批量采购时的折扣和送货时间，谢谢！ ")));
}
