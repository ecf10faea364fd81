#include "VZChatingLogWidget.h"

#include "VZAppFolders.h"
#include "VZChatLogBridge.h"
#include "VZEmotionItem.h"
#include "VZEmotionSet.h"
#include "VZModalRunner.h"
#include "VZOnlineClerkMainWindow.h"
#include "VZPictureTwin.h"
#include "VZScriptText.h"
#include "VZScriptTimeLimit.h"
#include "VZSkinObject.h"
#include "VZUIUtility.h"

#include <QApplication>
#include <QClipboard>
#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QPixmap>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebFrame>
#include <QWebPage>
#include <QWebSettings>
#include <QWebView>

#include <vector>

namespace {

const char* const kChatLogStyleSheet =
    "CVZChatingLogWidget{border:1px solid #367b9c;border-top:none;border-bottom:none;}";
const char* const kChatLogMiniPrefix = "mini_";
// The template's body font (chatlog.css), in its order; its last resort is
// the sans-serif family.
const char* const kChatLogFontFamilies[] = {"Noto Sans CJK SC", "Microsoft YaHei"};
const char* const kChatLogNameFormat = "emotion/imagename";
const char* const kChatLogUrlFormat = "emotion/imageurl";
const int kChatLogPictureQuality = 100;
const char* const kChatLogTransferPrefix = "file";
const char* const kChatLogTransferIcon = "Tip_Notice.png";

// The widget's texts, translated in its context.
const char* const kChatLogCopyPictureText = QT_TRANSLATE_NOOP("CVZChatingLogWidget", "复制图像");
const char* const kChatLogSavePictureText = QT_TRANSLATE_NOOP("CVZChatingLogWidget", "另存图像");
const char* const kChatLogCopyText = QT_TRANSLATE_NOOP("CVZChatingLogWidget", "复 制");
const char* const kChatLogSelectAllText = QT_TRANSLATE_NOOP("CVZChatingLogWidget", "全 选");
const char* const kChatLogFileOfferText = QT_TRANSLATE_NOOP("CVZChatingLogWidget", "该访客向您发起发送");
const char* const kChatLogFileRequestText = QT_TRANSLATE_NOOP("CVZChatingLogWidget", "文件请求");
const char* const kChatLogReceiveText = QT_TRANSLATE_NOOP("CVZChatingLogWidget", "接收");
const char* const kChatLogSaveAsText = QT_TRANSLATE_NOOP("CVZChatingLogWidget", "另存为");
const char* const kChatLogCancelText = QT_TRANSLATE_NOOP("CVZChatingLogWidget", "取消");
const char* const kChatLogFileArrivingText = QT_TRANSLATE_NOOP("CVZChatingLogWidget", "正在接收");
const char* const kChatLogFileArrivingTail = QT_TRANSLATE_NOOP("CVZChatingLogWidget", "文件中...");
const char* const kChatLogFileWaitingText = QT_TRANSLATE_NOOP("CVZChatingLogWidget", "等待接收");
const char* const kChatLogFileWaitingTail =
    QT_TRANSLATE_NOOP("CVZChatingLogWidget", "文件，其他文件传输完成后开始...");
const char* const kChatLogOpenFileText = QT_TRANSLATE_NOOP("CVZChatingLogWidget", "打开文件");
const char* const kChatLogOpenFolderText = QT_TRANSLATE_NOOP("CVZChatingLogWidget", "打开文件夹");
const char* const kChatLogSaveCaption = QT_TRANSLATE_NOOP("CVZChatingLogWidget", "文件另存为");
const char* const kChatLogSaveFilter =
    QT_TRANSLATE_NOOP("CVZChatingLogWidget", "图像文件 (*.jpg;*.jpeg);;全部文件 (*.*)");

// A page that never opens a box of its own: the log's script asks nothing,
// so a script dialog can only come from text that should not have run, and
// it must not stop the GUI thread.
class CVZChatLogPage : public QWebPage
{
public:
    explicit CVZChatLogPage(QObject* parent) : QWebPage(parent) {}

protected:
    void javaScriptAlert(QWebFrame*, const QString&) override { refuse("alert"); }
    bool javaScriptConfirm(QWebFrame*, const QString&) override
    {
        refuse("confirm");
        return false;
    }
    bool javaScriptPrompt(QWebFrame*, const QString&, const QString&, QString*) override
    {
        refuse("prompt");
        return false;
    }
    QWebPage* createWindow(WebWindowType) override { return nullptr; }

private:
    static void refuse(const char* what) { qWarning() << "chat log: a script dialog was refused:" << what; }
};

// A long insert goes into the page in parts, one a turn: the part shown
// first, its end, of about this many characters (a history line is some
// 300, so it fills the log), and each earlier part of about
// kChatLogEarlierPartChars: a turn paints the log again, so fewer and larger
// parts take less in all, while one stays well within a turn's 50 ms.
constexpr int kChatLogPartChars = 16 * 1024;
constexpr int kChatLogEarlierPartChars = 48 * 1024;
// A script the engine stopped goes in again this soon.
constexpr int kChatLogAgainAfterMs = 100;

// Elements without content, which have no end tag.
bool isVoidElement(const QStringRef& name)
{
    static const char* const kVoid[] = {"area",  "base", "br",   "col",   "embed",  "hr",    "img",
                                        "input", "link", "meta", "param", "source", "track", "wbr"};
    for (const char* element : kVoid) {
        if (name.compare(QLatin1String(element), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// A line's floated header (sender and time), which stays in the part of its
// body.
bool isLineHeader(const QStringRef& startTag)
{
    return startTag.contains(QLatin1String("class=\"sender")) ||
           startTag.contains(QLatin1String("class=\"time"));
}

// A top-level element of a long insert: where it ends, and whether it is a
// line's floated header.
struct STopElement
{
    int end;
    bool header;
};

// The top-level elements of html; false when it is not plain balanced markup
// (text or a comment at the top, an end tag left open or unopened). Outside
// text in it is escaped, so every "<" starts a tag and no ">" stands inside
// one.
bool readTopElements(const QString& html, std::vector<STopElement>& elements)
{
    int depth = 0;
    QStringRef topStartTag; // of the top-level element being read
    int at = 0;
    const int size = html.size();
    while (at < size) {
        if (html.at(at) != QLatin1Char('<')) {
            if (depth == 0)
                return false;
            const int next = html.indexOf(QLatin1Char('<'), at);
            at = next < 0 ? size : next;
            continue;
        }
        const int end = html.indexOf(QLatin1Char('>'), at);
        if (end < 0)
            return false;
        const QStringRef tag = html.midRef(at, end - at + 1);
        // A ">" inside a quoted value would leave a quote open: no cut then.
        if (tag.count(QLatin1Char('"')) % 2 != 0 || tag.count(QLatin1Char('\'')) % 2 != 0)
            return false;
        bool topEnded = false;
        if (tag.startsWith(QLatin1String("</"))) {
            if (--depth < 0)
                return false;
            topEnded = depth == 0;
        } else {
            int nameEnd = 1;
            while (nameEnd < tag.size() && tag.at(nameEnd).isLetterOrNumber())
                ++nameEnd;
            if (nameEnd == 1)
                return false; // a comment, a declaration or a stray "<"
            if (depth == 0)
                topStartTag = tag;
            if (tag.endsWith(QLatin1String("/>")) || isVoidElement(tag.mid(1, nameEnd - 1)))
                topEnded = depth == 0;
            else
                ++depth;
        }
        at = end + 1;
        if (topEnded)
            elements.push_back({at, isLineHeader(topStartTag)});
    }
    return depth == 0;
}

// A long insert in parts, cut from its end on: the last part of at least
// lastChars characters, each earlier one of at least earlierChars, a rest
// shorter than half a part joined to the part after it; the html whole when
// it cannot be cut.
//
// Each line (its floated headers and the body after them) goes in a block
// of its own, which keeps its floats to itself: in one block with the
// others, each line's clearance goes through every float before it, and the
// lines an earlier part moves down are laid out again. Such a block looks
// and copies as the line did.
QStringList splitAtTopLevel(const QString& html, int lastChars, int earlierChars)
{
    std::vector<STopElement> elements;
    if (!readTopElements(html, elements))
        return {html};
    // The segments a part is made of: a line or another element each.
    struct SSegment
    {
        int start;
        int end;
        bool line;
    };
    std::vector<SSegment> segments;
    segments.reserve(elements.size());
    int start = 0;
    int lineStart = -1; // of the line whose headers were read
    for (const STopElement& element : elements) {
        if (element.header) {
            if (lineStart < 0)
                lineStart = start;
        } else if (lineStart >= 0) {
            segments.push_back({lineStart, element.end, true});
            lineStart = -1;
        } else {
            segments.push_back({start, element.end, false});
        }
        start = element.end;
    }
    if (lineStart >= 0)
        segments.push_back({lineStart, html.size(), true});

    const QLatin1String open("<div>");
    const QLatin1String close("</div>");
    const auto sizeOf = [&](const SSegment& segment) {
        return segment.end - segment.start + (segment.line ? open.size() + close.size() : 0);
    };
    const auto partOf = [&](int from, int to, int size) {
        QString part;
        part.reserve(size);
        for (int i = from; i < to; ++i) {
            const SSegment& segment = segments[static_cast<size_t>(i)];
            if (segment.line)
                part += open;
            part += html.midRef(segment.start, segment.end - segment.start);
            if (segment.line)
                part += close;
        }
        return part;
    };
    int rest = 0; // characters of the segments not yet in a part
    for (const SSegment& segment : segments)
        rest += sizeOf(segment);
    QStringList parts;
    int chars = lastChars;
    int first = static_cast<int>(segments.size()); // the first segment of the part after
    while (rest > chars + chars / 2) {
        int size = 0;
        int from = first;
        while (size < chars && from > 0)
            size += sizeOf(segments[static_cast<size_t>(--from)]);
        if (from == 0)
            break; // one segment holds the rest
        parts.prepend(partOf(from, first, size));
        rest -= size;
        first = from;
        chars = earlierChars;
    }
    parts.prepend(partOf(0, first, rest));
    return parts;
}

} // namespace

const char* const CVZChatingLogWidget::kTemplateResource = ":/ChattingMsgTemplate.html";
const char* const CVZChatingLogWidget::kTemplateUrl = "qrc:/ChattingMsgTemplate.html";
const char* const CVZChatingLogWidget::kBridgeName = "objectPreview";

CVZChatingLogWidget::CVZChatingLogWidget(QWidget* parent) : QFrame(parent)
{
    initKwzkfResources();

    m_view = new QWebView(this);
    m_view->setPage(new CVZChatLogPage(m_view));
    m_view->setAcceptDrops(false);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    m_view->page()->setLinkDelegationPolicy(QWebPage::DelegateAllLinks);
    m_view->setStyleSheet(CVZOnlineClerkMainWindow::scrollBarStyleSheet());
    QWebSettings* settings = m_view->page()->settings();
    settings->setAttribute(QWebSettings::JavascriptEnabled, true);
    settings->setAttribute(QWebSettings::PluginsEnabled, true);
    settings->setAttribute(QWebSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebSettings::JavascriptCanAccessClipboard, false);
    // A line names the face its writer chose (the clerk's default is one of
    // another desktop); a face this desktop lacks falls to the page's
    // standard font, a serif unless told: it is the log's own font instead.
    settings->setFontFamily(QWebSettings::StandardFont, chatFontFamily(*settings));

    m_bridge = new CVZChatLogBridge(this);

    m_menu = new QMenu(this);
    m_copyPictureAction = new QAction(tr(kChatLogCopyPictureText), this);
    m_savePictureAction = new QAction(tr(kChatLogSavePictureText), this);
    m_copyAction = m_view->pageAction(QWebPage::Copy);
    m_copyAction->setText(tr(kChatLogCopyText));
    m_selectAllAction = m_view->pageAction(QWebPage::SelectAll);
    m_selectAllAction->setText(tr(kChatLogSelectAllText));
    m_menu->addAction(m_copyPictureAction);
    m_menu->addAction(m_savePictureAction);
    m_menu->addAction(m_copyAction);
    m_menu->addAction(m_selectAllAction);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view);
    setStyleSheet(QString::fromLatin1(kChatLogStyleSheet));

    QWebFrame* frame = m_view->page()->mainFrame();
    connect(m_view, &QWebView::loadFinished, this, &CVZChatingLogWidget::finishloadEvent);
    connect(frame, &QWebFrame::javaScriptWindowObjectCleared, this, &CVZChatingLogWidget::addObjectToJs);
    connect(m_view->page(), &QWebPage::linkClicked, this, &CVZChatingLogWidget::openNewLinks);
    connect(frame, &QWebFrame::contentsSizeChanged, this, &CVZChatingLogWidget::onContentChangeEvent);
    connect(m_view, &QWidget::customContextMenuRequested, this, &CVZChatingLogWidget::customerMenuEvent);
    connect(m_savePictureAction, &QAction::triggered, this, &CVZChatingLogWidget::pixmapSaveAsEvent);
    connect(m_copyPictureAction, &QAction::triggered, this, &CVZChatingLogWidget::pixmapCopyEvent);

    m_earlierPartsTimer.setSingleShot(true);
    m_earlierPartsTimer.setInterval(0);
    connect(&m_earlierPartsTimer, &QTimer::timeout, this, &CVZChatingLogWidget::insertNextEarlierPart);
    m_waitingScriptsTimer.setSingleShot(true);
    m_waitingScriptsTimer.setInterval(kChatLogAgainAfterMs);
    connect(&m_waitingScriptsTimer, &QTimer::timeout, this, [this]() { runWaitingScripts(); });

    m_view->setUrl(QUrl(QString::fromLatin1(kTemplateUrl)));
}

QString CVZChatingLogWidget::chatFontFamily(const QWebSettings& settings)
{
    const QStringList installed = QFontDatabase().families();
    for (const char* family : kChatLogFontFamilies) {
        if (installed.contains(QLatin1String(family), Qt::CaseInsensitive))
            return QString::fromUtf8(family);
    }
    return settings.fontFamily(QWebSettings::SansSerifFont);
}

CVZChatingLogWidget::~CVZChatingLogWidget()
{
    // The page reports size and load changes while it is torn down; the view
    // goes first, while this object is still whole.
    delete m_view;
    m_view = nullptr;
}

void CVZChatingLogWidget::runJavaScript(const QString& script)
{
    if (m_view == nullptr)
        return;
    // After those still waiting: the log keeps its order.
    m_waitingScripts.append(script);
    if (m_waitingScripts.size() == 1)
        runWaitingScripts();
}

bool CVZChatingLogWidget::runWaitingScripts()
{
    while (!m_waitingScripts.isEmpty()) {
        if (!runOnce(m_waitingScripts.first())) {
            if (!m_scriptsHeld)
                qWarning() << "chat log: a line was stopped on its way into the log; it goes in again";
            m_scriptsHeld = true;
            m_waitingScriptsTimer.start();
            return false;
        }
        m_waitingScripts.removeFirst();
    }
    if (m_scriptsHeld)
        qWarning() << "chat log: the stopped lines are in the log";
    m_scriptsHeld = false;
    m_waitingScriptsTimer.stop();
    return true;
}

bool CVZChatingLogWidget::runOnce(const QString& script)
{
    // A script error is the script's (the same the next time): said and
    // dropped. A stop by the engine cannot be caught, and gives nothing.
    const vzweb::CVZOwnScriptScope own;
    const QVariant done = m_view->page()->mainFrame()->evaluateJavaScript(
        QStringLiteral("try {\n%1\n;true} catch (e) { String(e) }").arg(script));
    if (done.type() == QVariant::String)
        qWarning().noquote() << "chat log: a script of the log failed:" << done.toString().left(200);
    return done.isValid();
}

void CVZChatingLogWidget::insertScript(const QString& script)
{
    runJavaScript(script);
    scrollTo(1);
}

void CVZChatingLogWidget::insertMsg(const QString& html, int id)
{
    if (m_view == nullptr)
        return;
    // One long insert at a time: the one still going in is finished first.
    insertEarlierParts(-1);
    QStringList parts = html.size() > kChatLogPartChars + kChatLogPartChars / 2
                            ? splitAtTopLevel(html, kChatLogPartChars, kChatLogEarlierPartChars)
                            : QStringList{html};
    if (parts.size() == 1) {
        insertScript(QStringLiteral("InsertMsg(%1,%2)").arg(vzscript::jsString(html), QString::number(id)));
        return;
    }
    insertScript(QStringLiteral("vzInsertLastPart(%1,%2)")
                     .arg(vzscript::jsString(parts.takeLast()), QString::number(id)));
    m_earlierParts = std::move(parts);
    m_earlierPartsTimer.start();
}

void CVZChatingLogWidget::insertEarlierParts(int count)
{
    for (int i = 0; (count < 0 || i < count) && !m_earlierParts.isEmpty(); ++i) {
        const bool first = m_earlierParts.size() == 1;
        runJavaScript(QStringLiteral("vzInsertEarlierPart(%1,%2)")
                          .arg(vzscript::jsString(m_earlierParts.takeLast()),
                               first ? QStringLiteral("true") : QStringLiteral("false")));
    }
}

void CVZChatingLogWidget::insertNextEarlierPart()
{
    insertEarlierParts(1);
    scrollTo(1);
    if (!m_earlierParts.isEmpty())
        m_earlierPartsTimer.start();
    else
        emit signalAllLinesShown();
}

bool CVZChatingLogWidget::hasWaitingLines() const
{
    return !m_earlierParts.isEmpty();
}

void CVZChatingLogWidget::clearMsg()
{
    m_earlierParts.clear();
    runJavaScript(QStringLiteral("ClearMsg()"));
}

void CVZChatingLogWidget::scrollTo(int where)
{
    if (where == 0)
        runJavaScript(QStringLiteral("scrollToTop()"));
    else if (where == 1)
        runJavaScript(QStringLiteral("scrollToBottom()"));
}

QString CVZChatingLogWidget::transferElementId(int id)
{
    return QString::fromLatin1(kChatLogTransferPrefix) + QString::number(id);
}

void CVZChatingLogWidget::appendTransferLine(const QString& elementId, const QString& html)
{
    runJavaScript(QStringLiteral("createHtml(%1,%2,'filetransmit')")
                      .arg(vzscript::jsString(elementId), vzscript::jsString(html)));
}

QString CVZChatingLogWidget::transferNotice(const QString& html, bool withIcon)
{
    // Laid out as the log's notices: the icon in the first column, the text
    // in the second.
    QString icon;
    if (withIcon) {
        const QString path = uiSkinFolder() + QLatin1String(kChatLogTransferIcon);
        icon = QStringLiteral("<img src=\"%1\"%2/>")
                   .arg(htmlAttributeEscaped(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)),
                        vztwin::twinStyleAttribute(path));
    }
    return QStringLiteral("<table><tr><td align=\"left\" valign=\"top\">") + icon +
           QLatin1String("</td><td>") + html + QLatin1String("</td></tr></table>");
}

QString CVZChatingLogWidget::offerLineHtml(int id, const QString& lead, const QString& fileName,
                                           const QString& tail, bool open)
{
    const QString number = QString::number(id);
    // Once the file is on its way only 取消 is a link: the other two stay as
    // plain grey words, so that 取消 keeps its place and the second click of
    // a double click on 接收 does not land on it.
    const auto action = [&number](const char* call, const char* text, bool link) {
        return link ? QStringLiteral("<label onclick=\"objectPreview.%1(%2)\" "
                                     "style=\"text-decoration:underline\">%3</label>")
                          .arg(QLatin1String(call), number, tr(text))
                    : QStringLiteral("<span style=\"color:#8c8c8c\">%1</span>").arg(tr(text));
    };
    const QString html =
        lead + QStringLiteral("<span style=\"color:#0066cc;\">%1</span>").arg(htmlEscaped(fileName)) + tail +
        QStringLiteral("</br>") + action("receiveFile", kChatLogReceiveText, open) +
        QStringLiteral("&nbsp;&nbsp;&nbsp;") + action("saveFileAs", kChatLogSaveAsText, open) +
        QStringLiteral("&nbsp;&nbsp;&nbsp;") + action("cancelFileTransmit", kChatLogCancelText, true);
    return transferNotice(html, true);
}

QString CVZChatingLogWidget::fileRequestHtml(int id, const QString& fileName)
{
    return offerLineHtml(id, tr(kChatLogFileOfferText), fileName,
                         tr(kChatLogFileRequestText) + QStringLiteral("。"), true);
}

void CVZChatingLogWidget::showFileRequest(int id, const QString& fileName)
{
    appendTransferLine(transferElementId(id), fileRequestHtml(id, fileName));
}

void CVZChatingLogWidget::showFileRequestAgain(int id, const QString& fileName)
{
    replaceTransferLine(transferElementId(id), fileRequestHtml(id, fileName));
}

void CVZChatingLogWidget::showFileComing(int id, const QString& fileName, bool waiting)
{
    replaceTransferLine(
        transferElementId(id),
        offerLineHtml(id, tr(waiting ? kChatLogFileWaitingText : kChatLogFileArrivingText), fileName,
                      tr(waiting ? kChatLogFileWaitingTail : kChatLogFileArrivingTail), false));
}

void CVZChatingLogWidget::replaceTransferLine(const QString& elementId, const QString& html)
{
    runJavaScript(
        QStringLiteral("replaceHtml(%1,%2)").arg(vzscript::jsString(elementId), vzscript::jsString(html)));
}

void CVZChatingLogWidget::createProgress(int id, const QString& message)
{
    runJavaScript(QStringLiteral("createProgress(%1,%2)")
                      .arg(vzscript::jsString(transferElementId(id)), vzscript::jsString(message)));
}

void CVZChatingLogWidget::removeElement(int id)
{
    runJavaScript(QStringLiteral("removeElement(%1)").arg(vzscript::jsString(transferElementId(id))));
}

void CVZChatingLogWidget::showFileLinks(int id, const QString& path)
{
    const QString slashed = QDir::fromNativeSeparators(path);
    recordFile(slashed);
    const QString rel = htmlAttributeEscaped(slashed);
    const QString html =
        QStringLiteral(
            "<label onclick=\"opencurrentfile(this)\" rel=\"%1\" style=\"text-decoration:underline\">")
            .arg(rel) +
        QStringLiteral("%1</label>&nbsp;&nbsp;&nbsp;").arg(tr(kChatLogOpenFileText)) +
        QStringLiteral(
            "<label onclick=\"opencurrentfolder(this)\" rel=\"%1\" style=\"text-decoration:underline\">")
            .arg(rel) +
        QStringLiteral("%1</label>").arg(tr(kChatLogOpenFolderText));
    // Under the text of the notice that the file was received.
    appendTransferLine(QString::number(id), transferNotice(html, false));
}

void CVZChatingLogWidget::setPageHtml(const QString& html)
{
    m_earlierParts.clear();
    // What waits belongs to the page that goes.
    if (!runWaitingScripts()) {
        qWarning() << "chat log:" << m_waitingScripts.size() << "stopped scripts of a page left were dropped";
        m_waitingScripts.clear();
        m_scriptsHeld = false;
        m_waitingScriptsTimer.stop();
    }
    m_view->setHtml(html, QUrl());
}

QString CVZChatingLogWidget::pageHtml()
{
    // A saved page holds every line; what still waits goes in now, and is
    // only written, not laid out.
    insertEarlierParts(-1);
    runWaitingScripts();
    return m_view->page()->mainFrame()->toHtml();
}

QString CVZChatingLogWidget::templateHtml() const
{
    return m_templateHtml;
}

void CVZChatingLogWidget::recordFile(const QString& path)
{
    if (!path.isEmpty())
        m_recordedFiles.insert(cleanFilePath(path));
}

bool CVZChatingLogWidget::isRecordedFile(const QString& path) const
{
    return !path.isEmpty() && m_recordedFiles.count(cleanFilePath(path)) != 0;
}

void CVZChatingLogWidget::setUserEmotionsFolder(const QString& folder)
{
    m_userEmotionsFolder = folder.isEmpty() ? QString() : QDir::fromNativeSeparators(folder);
    if (!m_userEmotionsFolder.isEmpty() && !m_userEmotionsFolder.endsWith(QLatin1Char('/')))
        m_userEmotionsFolder += QLatin1Char('/');
}

QString CVZChatingLogWidget::userEmotionsFolder() const
{
    if (!m_userEmotionsFolder.isEmpty())
        return m_userEmotionsFolder;
    QString folder = QDir::fromNativeSeparators(QString::fromUtf8(userEmotionFolder().c_str()));
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

bool CVZChatingLogWidget::mayOpen(const QString& path) const
{
    if (isRecordedFile(path))
        return true;
    // Pictures the client writes live directly in the user's picture folder.
    const QString folder = userEmotionsFolder();
    if (folder.isEmpty() || path.isEmpty())
        return false;
    const QFileInfo file(cleanFilePath(path));
    return file.isAbsolute() && QDir::cleanPath(file.absolutePath()) + QLatin1Char('/') ==
                                    QDir::cleanPath(folder) + QLatin1Char('/');
}

void CVZChatingLogWidget::receiveFile(int id)
{
    emit signalAcceptFileTransmit(id);
}

void CVZChatingLogWidget::saveFileAs(int id)
{
    emit signalFileSaveAsTransmit(id);
}

void CVZChatingLogWidget::cancelFileTransmit(int id)
{
    emit signalRejectTransmit(id);
}

void CVZChatingLogWidget::previewImg(const QString& src)
{
    if (src.isEmpty())
        return;
    if (QUrl(src).isLocalFile()) {
        // What is handed on is the very file that was checked.
        const QString full = cleanFilePath(fullPictureOf(src));
        if (mayOpen(full)) {
            emit signalPreviewImg(QUrl::fromLocalFile(full).toString());
            return;
        }
    } else {
        const QString full = fullPictureUrl(src);
        if (isBrowserUrl(QUrl(full))) {
            emit signalPreviewImg(full);
            return;
        }
    }
    qWarning() << "chat log: a preview of a picture the client did not write was refused";
}

void CVZChatingLogWidget::openCurrentFile(const QString& path)
{
    if (path.isEmpty())
        return;
    if (!isRecordedFile(path)) {
        qWarning() << "chat log: opening a file the client did not record was refused";
        return;
    }
    emit signalOpenFile(cleanFilePath(path));
}

void CVZChatingLogWidget::openCurrentFolder(const QString& path)
{
    if (path.isEmpty())
        return;
    if (!isRecordedFile(path)) {
        qWarning() << "chat log: opening the folder of a file the client did not record was refused";
        return;
    }
    emit signalOpenFolder(cleanFilePath(path));
}

QString CVZChatingLogWidget::stripMiniPrefix(const QString& fileName)
{
    if (fileName.contains(QLatin1String(kChatLogMiniPrefix)))
        return fileName.mid(static_cast<int>(qstrlen(kChatLogMiniPrefix)));
    return fileName;
}

QString CVZChatingLogWidget::fullPicturePath(const QString& address)
{
    const int slash = address.lastIndexOf(QLatin1Char('/'));
    return address.left(slash + 1) + stripMiniPrefix(address.mid(slash + 1));
}

QString CVZChatingLogWidget::fullPictureUrl(const QString& address)
{
    // Decoded from UTF-8: an address may hold characters beyond Latin-1.
    return fullPicturePath(QUrl::fromPercentEncoding(address.toUtf8()));
}

QString CVZChatingLogWidget::fullPictureOf(const QString& address)
{
    const QUrl url(address);
    return url.isLocalFile() ? fullPicturePath(url.toLocalFile()) : fullPictureUrl(address);
}

QString CVZChatingLogWidget::pictureNameOf(const QString& address)
{
    // The name of the picture's file, not of its address: a web address's
    // query is no part of it, and what is left is a bare name.
    const QUrl url(address);
    const QString name =
        stripMiniPrefix(lastPathSegment(url.isLocalFile() ? url.toLocalFile() : url.fileName()));
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return QString();
    return name;
}

QString CVZChatingLogWidget::cleanFilePath(const QString& path)
{
    return QDir::cleanPath(QDir::fromNativeSeparators(path));
}

QString CVZChatingLogWidget::localPathOf(const QString& address)
{
    const QUrl url(address);
    return url.isLocalFile() ? url.toLocalFile() : address;
}

void CVZChatingLogWidget::finishloadEvent(bool)
{
    // Only the template's own load: a restored page holds another
    // conversation's lines, and a conversation seen for the first time
    // starts from this page.
    QWebFrame* frame = m_view->page()->mainFrame();
    const QUrl templateUrl(QString::fromLatin1(kTemplateUrl));
    if (frame->url() == templateUrl || frame->requestedUrl() == templateUrl) {
        m_templateHtml = frame->toHtml();
        // The engine's fonts are the process's: the first log loads them, a
        // turn after its page, so that the first line does not.
        static bool fontsWarmed = false;
        if (!fontsWarmed) {
            fontsWarmed = true;
            QTimer::singleShot(0, this, [this] { runJavaScript(QStringLiteral("vzWarmFonts()")); });
        }
    }
}

void CVZChatingLogWidget::addObjectToJs()
{
    m_view->page()->mainFrame()->addToJavaScriptWindowObject(QString::fromLatin1(kBridgeName), m_bridge);
}

void CVZChatingLogWidget::openNewLinks(const QUrl& url)
{
    if (url.scheme().contains(QLatin1String("qrc")))
        return;
    openUrl(url);
}

void CVZChatingLogWidget::onContentChangeEvent(const QSize& size)
{
    m_view->page()->mainFrame()->scroll(0, size.height());
    m_view->update();
}

void CVZChatingLogWidget::customerMenuEvent(const QPoint& position)
{
    m_menuHit = m_view->page()->mainFrame()->hitTestContent(position);
    const bool onPicture = !m_menuHit.pixmap().isNull();
    m_copyPictureAction->setEnabled(onPicture);
    m_savePictureAction->setEnabled(onPicture);
    m_copyAction->setEnabled(m_menuHit.isContentSelected());
    m_menu->exec(m_view->mapToGlobal(position));
}

void CVZChatingLogWidget::pixmapSaveAsEvent()
{
    if (m_menuHit.pixmap().isNull())
        return;
    const QString address = m_menuHit.imageUrl().toString();
    if (address.isEmpty())
        return;
    const QString fullPath = fullPicturePath(address);
    const QString name = pictureNameOf(address);
    if (name.isEmpty())
        return;
    QFileDialog dialog(this, tr(kChatLogSaveCaption));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Patterns in a filter are separated by blanks here, not by ";".
    dialog.setNameFilter(tr(kChatLogSaveFilter).replace(QStringLiteral(";*"), QStringLiteral(" *")));
    dialog.selectFile(name);
    if (runModal(dialog) != QDialog::Accepted)
        return;
    const QString target = dialog.selectedFiles().value(0);
    if (target.isEmpty() || fullPath.isEmpty())
        return;
    QPixmap picture;
    if (picture.load(localPathOf(fullPath)))
        picture.save(target, nullptr, kChatLogPictureQuality);
}

void CVZChatingLogWidget::pixmapCopyEvent()
{
    if (m_menuHit.pixmap().isNull())
        return;
    const QString address = m_menuHit.imageUrl().toString();
    if (address.isEmpty())
        return;
    const QString full = fullPictureOf(address);
    const QString name = pictureNameOf(address);

    QString copied;
    SVZEmotionItem emoticon;
    if (CVZEmotionSet::findByPicPath(full, emoticon)) {
        copied = full;
    } else {
        const QString folder = userEmotionsFolder();
        if (folder.isEmpty() || name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
            return;
        copied = folder + name;
        if (!QFileInfo::exists(copied)) {
            if (!m_menuHit.pixmap().save(copied, nullptr, kChatLogPictureQuality))
                return;
            recordFile(copied);
        }
    }

    auto data = std::make_unique<QMimeData>();
    if (!name.isEmpty())
        data->setData(QString::fromLatin1(kChatLogNameFormat), name.toUtf8());
    data->setData(QString::fromLatin1(kChatLogUrlFormat), copied.toUtf8());
    data->setImageData(QImage(copied));
    QApplication::clipboard()->setMimeData(data.release());
}
