// A visitor's chat line as the chat log shows it: the chat-message XML made
// into the line's HTML. The first byte picks plain or styled rendering, the
// rest is the document. Whatever the document, the HTML holds only the
// renderer's own tags, links and pictures only from the addresses it allows,
// and a document the reader refuses is refused by the renderer too.
#include "VZChatMessageFormat.h"
#include "VZScriptText.h"

#include <QString>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

QString fuzzChatXmlEmoticon(const QString& symbol)
{
    return symbol.startsWith(QLatin1Char('/')) ? QStringLiteral("/opt/kwzkf/Emotions/1.gif") : QString();
}

void fuzzChatXmlCheck(bool condition)
{
    if (!condition)
        std::abort();
}

// Every tag is one the renderer writes; every address one it allows.
void fuzzChatXmlCheckHtml(const QString& html)
{
    static const char* const tags[] = {
        "<div class=\"content\"", "</div>", "<br/>", "<wbr>", "<a href=\"", "</a>", "<img src=\""};
    for (int i = html.indexOf(QLatin1Char('<')); i >= 0; i = html.indexOf(QLatin1Char('<'), i + 1)) {
        bool known = false;
        for (const char* tag : tags)
            known = known || html.midRef(i).startsWith(QLatin1String(tag));
        fuzzChatXmlCheck(known);
        if (html.midRef(i).startsWith(QLatin1String("<img src=\""))) {
            const QStringRef src = html.midRef(i + 10);
            fuzzChatXmlCheck(src.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
                             src.startsWith(QLatin1String("https://"), Qt::CaseInsensitive) ||
                             src.startsWith(QLatin1String("file:///")));
        }
        if (html.midRef(i).startsWith(QLatin1String("<a href=\""))) {
            fuzzChatXmlCheck(
                !html.midRef(i + 9).startsWith(QLatin1String("javascript"), Qt::CaseInsensitive));
        }
    }
    fuzzChatXmlCheck(html.startsWith(QLatin1String("<div class=\"content\"")));
    fuzzChatXmlCheck(html.endsWith(QLatin1String("</div>")));
    // The script string that carries the line holds it on one line.
    const QString literal = vzscript::jsString(html);
    fuzzChatXmlCheck(!literal.contains(QLatin1Char('\n')) && !literal.contains(QLatin1Char('\r')) &&
                     !literal.contains(QChar(0x2028)) && !literal.contains(QChar(0x2029)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const bool plain = (data[0] & 1) != 0;
    const std::string xml(reinterpret_cast<const char*>(data) + 1, size - 1);

    CVZChatMessageFormat message;
    const QString untouched = QStringLiteral("\x01untouched");
    QString html = untouched;
    const bool rendered = message.toHtml(xml, html, fuzzChatXmlEmoticon, plain);
    if (rendered && html != untouched)
        fuzzChatXmlCheckHtml(html);

    CVZChatMessageFormat reader;
    QString text = untouched;
    SVZChatFont font;
    const bool fileNotice = reader.parseXml(xml, text, font);
    // A document the renderer refuses is no message and no file notice.
    if (!rendered) {
        fuzzChatXmlCheck(html == untouched);
        fuzzChatXmlCheck(!fileNotice && text == untouched && reader.items().isEmpty());
    }
    return 0;
}
