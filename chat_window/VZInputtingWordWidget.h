#pragma once
// The typing preview: a thin strip under the chat log with a moving pen, the
// caption "正在输入:" and what the visitor has typed so far. The visitor's
// text is shown as plain text (never markup); a line feed and a "<br/>" in
// it are both shown as a line break and both count towards the strip's
// height (up to kMaxHeight). The chat panel shows, hides and times the
// strip. Labels and movie are children of the strip; GUI thread only.

#include <QFrame>
#include <QString>

class CVZInputLabel;
class QLabel;
class QMovie;

class CVZInputtingWordWidget : public QFrame
{
    Q_OBJECT
public:
    static constexpr int kMinHeight = 18;
    static constexpr int kMaxHeight = 72;
    // From this many lines on the strip takes its largest height.
    static constexpr int kMaxHeightLines = 6;
    static constexpr int kTextPixelSize = 12;

    // devicePixelRatio 0: the application's (a test gives its own).
    explicit CVZInputtingWordWidget(QWidget* parent = nullptr, qreal devicePixelRatio = 0);

    // The pen's animation for a screen of that ratio: the twice-sized one
    // from ratio 2 on, so the pen stays sharp there.
    static QString penMovieFile(qreal devicePixelRatio);

    void setInputtingWord(const QString& text);

    const QString& inputtingWord() const { return m_word; }
    CVZInputLabel* textLabel() const { return m_textLabel; }
    QLabel* captionLabel() const { return m_captionLabel; }
    QMovie* penMovie() const { return m_movie; }
    QLabel* penLabel() const { return m_pictureLabel; }

private:
    QLabel* m_pictureLabel;
    QMovie* m_movie;
    QLabel* m_captionLabel;
    CVZInputLabel* m_textLabel;
    QString m_word;
};
