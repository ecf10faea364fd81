#include "VZUIUtility.h"

#include "VZAppFolders.h"
#include "VZShell.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QPalette>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextDocument>

#include <algorithm>
#include <ctime>

namespace {

// Tool-tip lines of Latin text hold this many characters.
constexpr int kToolTipLine = 35;

bool localFields(int32_t time, std::tm& fields)
{
    const std::time_t value = time;
    return localtime_r(&value, &fields) != nullptr;
}

bool beginsWithIdeograph(const QString& text)
{
    // A name isolated at the start (isolatedText) begins with its letter.
    const QChar first = text.at(text.size() > 1 && text.at(0).unicode() == 0x2068 ? 1 : 0);
    return first.unicode() >= 0x4E00 && first.unicode() <= 0x9FA5;
}

} // namespace

QString formatTime(int32_t time, bool withDate)
{
    std::tm t{};
    if (!localFields(time, t))
        return QString();
    if (withDate)
        return QString::asprintf(" %d/%02d/%02d %02d:%02d:%02d ", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                                 t.tm_hour, t.tm_min, t.tm_sec);
    return QString::asprintf(" %02d:%02d:%02d ", t.tm_hour, t.tm_min, t.tm_sec);
}

QString formatTimeRelative(int32_t time, int32_t now)
{
    std::tm t{};
    std::tm n{};
    if (!localFields(time, t) || !localFields(now, n))
        return QString();
    const bool sameDay = t.tm_mday == n.tm_mday && t.tm_mon == n.tm_mon && t.tm_year == n.tm_year;
    return formatTime(time, !sameDay);
}

QString formatDateTime(const QDateTime& time, bool withDate)
{
    return withDate ? time.toString(QStringLiteral(" yyyy/MM/dd hh:mm:ss "))
                    : time.time().toString(QStringLiteral(" hh:mm:ss "));
}

QString formatDateTimeRelative(const QDateTime& time, const QDateTime& now)
{
    return formatDateTime(time, time.date() != now.date());
}

QString plainToRichText(const QString& text)
{
    QString out = htmlEscaped(text);
    out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    out.replace(QLatin1Char('\n'), QLatin1String("<br/>"));
    // Runs of blanks: every blank after the first is a non-breaking one.
    out.replace(QLatin1String("  "), QLatin1String(" &nbsp;"));
    return out;
}

QString formatToolTipText(const QString& text)
{
    if (text.isEmpty())
        return QString();
    if (beginsWithIdeograph(text))
        return QStringLiteral("<p style=\"max-width:50px;word-wrap:break-word;line-break:strict; \">%1</p>")
            .arg(htmlEscaped(text));

    QString wrapped = text;
    if (!text.contains(QLatin1Char('\n'))) {
        const int breaks = text.size() / (kToolTipLine + 1);
        for (int i = 0; i < breaks; ++i)
            wrapped.insert(kToolTipLine + i * (kToolTipLine + 1), QLatin1Char('\n'));
    }
    // A tool tip takes a text that looks like markup for rich text: such a
    // text is shown as written, in a paragraph that keeps its line feeds.
    if (Qt::mightBeRichText(wrapped))
        return QStringLiteral("<p style=\"white-space:pre-wrap\">%1</p>").arg(plainToRichText(wrapped));
    return wrapped;
}

int firstLineLength(const QFontMetrics& metrics, const QString& text, int width)
{
    int low = 0; // the longest start known to fit
    int high = int(text.size());
    while (low < high) {
        const int middle = (low + high + 1) / 2;
        if (metrics.horizontalAdvance(text.left(middle)) <= width)
            low = middle;
        else
            high = middle - 1;
    }
    if (low >= int(text.size()))
        return int(text.size());
    if (low > 0 && text.at(low - 1).isHighSurrogate())
        --low;
    // A word of Latin letters and digits (with the dots, dashes and
    // underscores of file names) moves down whole unless it alone is longer
    // than the line.
    const auto inWord = [](QChar c) {
        return c.unicode() < 0x3000 && (c.isLetterOrNumber() || c == QLatin1Char('.') ||
                                        c == QLatin1Char('_') || c == QLatin1Char('-'));
    };
    if (low > 0 && inWord(text.at(low)) && inWord(text.at(low - 1))) {
        int start = low - 1;
        while (start > 0 && inWord(text.at(start - 1)))
            --start;
        if (start > 0)
            return start;
    }
    if (low == 0 && text.size() > 1 && text.at(0).isHighSurrogate())
        return 2;
    return std::max(1, low);
}

std::pair<QString, QString> splitLineAt(const QString& text, int length)
{
    QString head = text.left(length);
    while (head.endsWith(QLatin1Char(' ')))
        head.chop(1);
    QString rest = text.mid(length);
    while (rest.startsWith(QLatin1Char(' ')))
        rest.remove(0, 1);
    return {head, rest};
}

bool fileExists(const QString& path)
{
    return QFile::exists(path);
}

// The program folder without its trailing "/".
static QString programDirectory()
{
    std::string program = programFolder();
    if (program.empty())
        program = locateProgramFolder();
    QString folder =
        program.empty() ? QCoreApplication::applicationDirPath() : QString::fromStdString(program);
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

QString applicationFolder()
{
    return programDirectory() + QLatin1Char('/');
}

QString uiSkinFolder()
{
    return programDirectory() + QStringLiteral("/Skins/");
}

QString emotionFolder()
{
    return programDirectory() + QStringLiteral("/Emotions/");
}

QString uiSoundFolder()
{
    return programDirectory() + QStringLiteral("/Sound/");
}

QString exeFileVersion()
{
#ifdef KWZKF_VERSION
    QStringList fields = QString::fromLatin1(KWZKF_VERSION).split(QLatin1Char('.'));
    if (fields.size() > 4)
        fields = fields.mid(0, 4);
    for (const QString& field : fields) {
        bool number = false;
        field.toUInt(&number);
        if (!number)
            return QStringLiteral("0.0.0.0");
    }
    while (fields.size() < 4)
        fields << QStringLiteral("0");
    return fields.join(QLatin1Char('.'));
#else
    return QStringLiteral("0.0.0.0");
#endif
}

bool hasDefaultBrowser()
{
    return !QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty();
}

bool isBrowserUrl(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool openUrl(const QUrl& url)
{
    if (!isBrowserUrl(url)) {
        qWarning() << "link not opened: only http and https leave the client:" << url.scheme();
        return false;
    }
    return vzShell().openUrl(url);
}

const char* const kSkinLinkColour = "#0066cc";

void useSkinLinkColour()
{
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Link, QColor(QLatin1String(kSkinLinkColour)));
    palette.setColor(QPalette::LinkVisited, QColor(QLatin1String(kSkinLinkColour)));
    QApplication::setPalette(palette);
}
