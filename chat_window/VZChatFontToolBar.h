#pragma once
// The chat panel's font bar: family, size, bold, italic, underline and
// colour. It turns the clerk's choices into signals and holds no font of its
// own; the panel sets its state from the clerk's stored chat font. Hidden
// until the panel shows it. Controls are children of the bar; GUI thread.

#include <QFrame>
#include <QString>

class CVZComboBox;
class CVZPushButton;
class CVZSkinObject;

class CVZChatFontToolBar : public QFrame
{
    Q_OBJECT
public:
    // The family box's least and greatest width.
    static constexpr int kFamilyWidth = 130;
    static constexpr int kFamilyMaxWidth = 220;
    static constexpr int kSizeWidth = 48;
    static constexpr int kSmallestSize = 8;
    static constexpr int kLargestSize = 21;

    explicit CVZChatFontToolBar(QWidget* parent = nullptr);

    // A change emits the button's toggled signal and so the bar's signal.
    void setBoldChecked(bool checked);
    void setItalicChecked(bool checked);
    void setUnderlineChecked(bool checked);
    // Selects exact (case-sensitive) matches; a family not installed (the
    // default 宋体 of a Windows desktop) shows the family that stands in for
    // it, fontconfig's choice for the desktop's language (QLocale's
    // default, the system's); a combo without a
    // match keeps its entry. Emits nothing.
    void setCurrentFont(const QString& family, int size);
    // Fontconfig's family for face in the language of localeName ("zh_TW":
    // Noto Sans CJK TC where the Noto CJK set is installed); empty when it
    // names none.
    static QString standInFamily(const QString& face, const QString& localeName);

    CVZComboBox* familyCombo() const { return m_familyCombo; }
    CVZComboBox* sizeCombo() const { return m_sizeCombo; }
    CVZPushButton* boldButton() const { return m_boldButton; }
    CVZPushButton* italicButton() const { return m_italicButton; }
    CVZPushButton* underlineButton() const { return m_underlineButton; }
    CVZPushButton* colorButton() const { return m_colorButton; }

signals:
    void onFontBold(bool checked);
    void onItalic(bool checked);
    void onUnderLine(bool checked);
    void onFontColor();
    void onFontSize(int size);
    void onFontName(const QString& family);

public slots:
    void onFontSelectSize(const QString& text);

private:
    CVZSkinObject* m_skin; // not owned
    CVZPushButton* m_boldButton;
    CVZPushButton* m_italicButton;
    CVZPushButton* m_underlineButton;
    CVZPushButton* m_colorButton;
    CVZComboBox* m_familyCombo;
    CVZComboBox* m_sizeCombo;
};
