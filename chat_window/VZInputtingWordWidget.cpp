#include "VZInputtingWordWidget.h"

#include "VZInputLabel.h"

#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMovie>
#include <QPixmap>

#include <algorithm>

namespace {
const char* const kInputtingPenMovie = ":/Skins/inputting.gif";
const char* const kInputtingPenMovieTwice = ":/Skins/inputting@2x.gif";
constexpr qreal kInputtingTwice = 2.0;
const char* const kInputtingStyle =
    "CVZInputtingWordWidget{border:1px solid #367b9c;border-top:none;border-bottom:"
    "none;background-color : #faa270;}";
const char* const kInputtingBreakMarker = "<br/>";
} // namespace

QString CVZInputtingWordWidget::penMovieFile(qreal devicePixelRatio)
{
    if (devicePixelRatio >= kInputtingTwice && QFile::exists(QLatin1String(kInputtingPenMovieTwice)))
        return QString::fromLatin1(kInputtingPenMovieTwice);
    return QString::fromLatin1(kInputtingPenMovie);
}

CVZInputtingWordWidget::CVZInputtingWordWidget(QWidget* parent, qreal devicePixelRatio)
    : QFrame(parent), m_pictureLabel(new QLabel(this)), m_movie(nullptr),
      m_captionLabel(new QLabel(tr("正在输入:"), this)), m_textLabel(new CVZInputLabel(this))
{
    m_textLabel->setObjectName(QStringLiteral("inputtingWord"));
    const qreal ratio =
        devicePixelRatio > 0 ? devicePixelRatio : (qGuiApp != nullptr ? qGuiApp->devicePixelRatio() : 1.0);
    const QString pen = penMovieFile(ratio);
    m_movie = new QMovie(pen, QByteArray(), this);
    if (pen == QLatin1String(kInputtingPenMovieTwice)) {
        // A label shows a movie's frames at their pixel size; each frame is
        // given as a picture of its ratio instead.
        connect(m_movie, &QMovie::frameChanged, this, [this]() {
            QPixmap frame = m_movie->currentPixmap();
            frame.setDevicePixelRatio(kInputtingTwice);
            m_pictureLabel->setPixmap(frame);
        });
    } else {
        m_pictureLabel->setMovie(m_movie);
    }
    m_movie->start();

    m_textLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_textLabel->setWordWrap(true);
    auto* layout = new QHBoxLayout(this);
    // The strip's height is its text's: one line of the desktop's small
    // size fills the lowest strip, whatever the default font is.
    QFont textFont = font();
    textFont.setPixelSize(kTextPixelSize);
    setFont(textFont);
    // Each label gets it: under the client's style sheets a label does not
    // take it from the strip.
    m_captionLabel->setFont(textFont);
    m_textLabel->setFont(textFont);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->addWidget(m_pictureLabel, 0, Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(m_captionLabel, 0, Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(m_textLabel, 1, Qt::AlignTop);

    setMinimumHeight(kMinHeight);
    setMaximumHeight(kMaxHeight);
    setStyleSheet(QString::fromLatin1(kInputtingStyle));
}

void CVZInputtingWordWidget::setInputtingWord(const QString& text)
{
    m_word = text;
    if (text.isEmpty()) {
        m_textLabel->setFixedHeight(kMinHeight);
        m_textLabel->setText(QString());
        return;
    }
    // The label draws plain text, so a line break is a line feed there.
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    const QLatin1String marker(kInputtingBreakMarker);
    const int breaks = shown.count(marker) + shown.count(QLatin1Char('\n'));
    shown.replace(marker, QLatin1String("\n"));

    const QFontMetrics metrics(m_textLabel->font());
    const int width = m_textLabel->width();
    QString oneLine = shown;
    oneLine.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const int lines = width > 0 ? metrics.horizontalAdvance(oneLine) / width : 0;
    const int n = lines + breaks;
    // Never taller than the strip of kMaxHeightLines lines.
    const int height =
        n >= kMaxHeightLines ? kMaxHeight : std::min(kMaxHeight, kMinHeight + n * metrics.lineSpacing());
    setFixedHeight(height);
    m_textLabel->setFixedHeight(height);
    m_textLabel->setText(shown);
}
