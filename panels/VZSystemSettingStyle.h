#pragma once
// The look the settings window's pages share: their section captions and
// the skinned check boxes. Our own texts only: nothing here is escaped.

#include <QString>

namespace vzsettingstyle {

// A section caption as rich text around its translated text.
inline QString sectionCaption(const QString& text)
{
    return QStringLiteral("<font color=\"#346d8c\">%1</font>").arg(text);
}

constexpr const char* kCheckBoxStyle =
    "QCheckBox{color:#105d79;}QCheckBox::indicator:unchecked {image: "
    "url(:/Skins/checkbox2_normal.png);}QCheckBox::indicator:unchecked:hover {image: "
    "url(:/Skins/checkbox2_over.png);}QCheckBox::indicator:checked{image: url(:/Skins/checkbox2_check.png);}";

constexpr const char* kRadioButtonStyle =
    "QRadioButton{color:#105d79;}QRadioButton::indicator:unchecked {image: "
    "url(:/Skins/radiobutton_normal.png);}QRadioButton::indicator:unchecked:hover {image: "
    "url(:/Skins/radiobutton_over.png);}QRadioButton::indicator:checked{image: "
    "url(:/Skins/radiobutton_check.png);}";

} // namespace vzsettingstyle
