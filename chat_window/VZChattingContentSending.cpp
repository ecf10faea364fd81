// The chat panel's sending: text and pictures, and the clerk's chat font.
#include "VZChattingContent.h"

void CVZChattingContent::onSendText()
{
}

void CVZChattingContent::onFontBoldEvent(bool)
{
}

void CVZChattingContent::onItalicEvent(bool)
{
}

void CVZChattingContent::onUnderLineEvent(bool)
{
}

void CVZChattingContent::onFontSizeEvent(int)
{
}

void CVZChattingContent::onFontNameEvent(QString)
{
}

void CVZChattingContent::onFontColorEvent()
{
}

void CVZChattingContent::applyFontSetting()
{
}

void CVZChattingContent::onPictureUploaded(int32_t, const QString&, const QString&, TVZContactRefer)
{
}
