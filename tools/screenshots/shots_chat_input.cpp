// Shots of the chat panel's input side: the tool rows, the input box with
// text and emoticons above the send bar, the typing preview and the float tip.
#include "ScreenshotRegistry.h"

#include "VZButtonBox.h"
#include "VZChatCenterToolBar.h"
#include "VZChatFontToolBar.h"
#include "VZComboBox.h"
#include "VZEmotionSet.h"
#include "VZFloatTipPanel.h"
#include "VZInputtingWordWidget.h"
#include "VZPushButton.h"
#include "VZRichEditWidget.h"

#include <QCoreApplication>
#include <QVBoxLayout>

namespace {

constexpr int kChatInputShotWidth = 520;

// The program's own emoticon set, as the build drew it.
void chatInputShotEmotions()
{
    if (!CVZEmotionSet::isLoaded()) {
        CVZEmotionSet::setLoaded(true);
        CVZEmotionSet::loadFrom(QStringLiteral(KWZKF_ARTWORK_DIR "/program/Emotions/"));
    }
}

// A white column of the panel's width holding the given rows.
std::unique_ptr<QWidget> chatInputShotColumn(QVBoxLayout*& column)
{
    auto page = std::make_unique<QWidget>();
    page->setAutoFillBackground(true);
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, Qt::white);
    page->setPalette(palette);
    page->setFixedWidth(kChatInputShotWidth);
    column = new QVBoxLayout(page.get());
    // Room at the right and below, so the send bar's right end shows whole.
    column->setContentsMargins(0, 0, 4, 4);
    column->setSpacing(0);
    return page;
}

} // namespace

// The tools, the font bar open (bold on), the box with text and emoticons,
// and the send bar.
KWZKF_SCREENSHOT(chat_input_box)
{
    chatInputShotEmotions();
    QVBoxLayout* column = nullptr;
    auto page = chatInputShotColumn(column);
    auto* tools = new CVZChatCenterToolBar(page.get());
    tools->setScreenShotShortcut(QStringLiteral("Alt+C"));
    tools->fontButton()->setChecked(true);
    auto* fonts = new CVZChatFontToolBar(page.get());
    // The clerk's default face, which a Linux desktop lacks: the bar shows
    // the family that stands in for it in the desktop's language.
    fonts->setCurrentFont(QStringLiteral("宋体"), 12);
    fonts->setBoldChecked(true);
    fonts->show();
    auto* edit = new CVZRichEditWidget(page.get());
    edit->setFixedHeight(96);
    edit->insertPlainText(QStringLiteral("您好，订单已经发货了，请注意查收 "));
    const CVZEmotionSet::List emotions = CVZEmotionSet::items();
    for (int i = 0; i < emotions.size() && i < 3; ++i)
        edit->insertEmotion(emotions[i]->symbol(), emotions[i]->picPath());
    edit->insertPlainText(QStringLiteral("\n还有其他问题吗？"));
    auto* send = new CVZButtonBox(page.get());
    column->addWidget(tools);
    column->addWidget(fonts);
    column->addWidget(edit);
    column->addWidget(send);
    return page;
}

// The chat tools disabled, as while the input is.
KWZKF_SCREENSHOT(chat_input_tools_disabled)
{
    QVBoxLayout* column = nullptr;
    auto page = chatInputShotColumn(column);
    auto* tools = new CVZChatCenterToolBar(page.get());
    tools->setToolsDisabled(true);
    auto* send = new CVZButtonBox(page.get());
    send->setButtonsDisabled(true);
    column->addWidget(tools);
    column->addWidget(send);
    return page;
}

// A one-line and a three-line typing preview.
KWZKF_SCREENSHOT(chat_typing_preview)
{
    QVBoxLayout* column = nullptr;
    auto page = chatInputShotColumn(column);
    auto* one = new CVZInputtingWordWidget(page.get());
    auto* three = new CVZInputtingWordWidget(page.get());
    column->addWidget(one);
    column->addSpacing(6);
    column->addWidget(three);
    page->resize(kChatInputShotWidth, 120);
    page->layout()->activate();
    one->setInputtingWord(QStringLiteral("请问这款产品有货吗？"));
    three->setInputtingWord(
        QStringLiteral("我想了解一下退换货的流程，<b>收到</b>的商品有一点问题\n第二行\n第三行"));
    return page;
}

KWZKF_SCREENSHOT(chat_float_tip)
{
    QVBoxLayout* column = nullptr;
    auto page = chatInputShotColumn(column);
    auto* tip = new CVZFloatTipPanel(page.get());
    // The send of an empty input, in the chat panel's words.
    tip->showTip(QCoreApplication::translate("CVZChattingContent", "发送内容不能为空，请重新输入!"));
    column->addWidget(tip);
    return page;
}
