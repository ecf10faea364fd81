// The chat log: its template and script functions, lines that show exactly
// what was given, transfer lines and their links, the bridge that opens only
// what the client recorded, links handed to the browser, the context menu
// and the picture copy and save, and the saved page that keeps working.
#include "VZChatMessageFormat.h"
#include "VZEmotionItem.h"
#include "VZEmotionSet.h"
#include "VZModalRunner.h"
#include "VZScriptText.h"
#include "VZUIUtility.h"
#include "log_fixture.h"
#include "vztest_child.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebElement>
#include <QWebFrame>
#include <QWebPage>
#include <QWebSettings>
#include <QWebView>

#include <memory>

namespace {

using logtest::LogWidgetTest;

// A log of the given size showing html as one line laid out in one turn;
// null when its template did not load.
std::unique_ptr<CVZChatingLogWidget> logLaidOutAtOnce(const QString& html, const QSize& size)
{
    auto log = std::make_unique<CVZChatingLogWidget>();
    log->resize(size);
    log->show();
    if (!vztest::pumpUntil([&] { return !log->templateHtml().isEmpty(); }, logtest::kLogLoadTimeoutMs))
        return nullptr;
    log->runJavaScript(
        QStringLiteral("(function(h){vzAppendDiv(7,h,'Message')})(%1)").arg(vzscript::jsString(html)));
    return log;
}

// A picture file of one colour, so a test can tell which file was used.
bool writeLogPicture(const QString& path, QColor colour, int size = 24)
{
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(colour);
    return image.save(path);
}

QColor logPictureColour(const QImage& image)
{
    return image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 2);
}

// Runs the menu at pos and reads the entries' state while it is open.
struct SLogMenuState
{
    QStringList texts;
    std::vector<bool> enabled;
};

SLogMenuState openLogMenu(CVZChatingLogWidget& log, const QPoint& pos)
{
    SLogMenuState state;
    QMenu* menu = log.menu();
    const QMetaObject::Connection shown = QObject::connect(menu, &QMenu::aboutToShow, menu, [&] {
        for (QAction* action : menu->actions()) {
            state.texts << action->text();
            state.enabled.push_back(action->isEnabled());
        }
        QMetaObject::invokeMethod(menu, "close", Qt::QueuedConnection);
    });
    log.customerMenuEvent(pos);
    QObject::disconnect(shown);
    return state;
}

TEST_F(LogWidgetTest, TheTemplateHoldsOnlyTheLineBoxAndEveryFunctionThePanelCalls)
{
    EXPECT_EQ(js("document.getElementById('contentbox').getAttribute('contenteditable')"), "false");
    EXPECT_EQ(jsInt("document.body.getElementsByTagName('*').length"), 1);
    for (const char* name :
         {"InsertMsg", "ClearMsg", "scrollToBottom", "scrollToTop", "createHtml", "createProgress",
          "removeElement", "img_preview", "opencurrentfile", "opencurrentfolder"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(js(QStringLiteral("typeof %1").arg(name)), "function");
    }
    EXPECT_EQ(js("getComputedStyle(document.body).backgroundColor"), "rgb(255, 255, 255)");
    EXPECT_EQ(js("getComputedStyle(document.body).overflowX"), "hidden");
    EXPECT_TRUE(QFile::exists(QString::fromLatin1(CVZChatingLogWidget::kTemplateResource)));
    EXPECT_TRUE(log->templateHtml().contains("id=\"contentbox\""));
    // The saved page's last closing div is the line box's: the cache puts
    // lines before it.
    const QString page = log->templateHtml();
    EXPECT_GT(page.lastIndexOf("</div>"), page.indexOf("id=\"contentbox\""));
    EXPECT_EQ(page.count("</div>"), 1);
}

TEST_F(LogWidgetTest, TheLogIsFramedLeftAndRightInTheChatWindowsColour)
{
    const QImage image = log->grab().toImage();
    const int middle = image.height() / 2;
    EXPECT_EQ(image.pixelColor(0, middle), QColor("#367b9c"));
    EXPECT_EQ(image.pixelColor(image.width() - 1, middle), QColor("#367b9c"));
    EXPECT_EQ(image.pixelColor(image.width() / 2, 0), QColor(Qt::white)) << "no border at the top";
    EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() - 1), QColor(Qt::white))
        << "nor at the bottom";
}

TEST_F(LogWidgetTest, ALineInAFaceThisDesktopLacksIsDrawnInTheLogsOwnFont)
{
    // The clerk's default face is another desktop's; the visitor's line may
    // name none. Both read in the log's font, and a face that is installed
    // is still drawn as chosen.
    const QString words = QStringLiteral("Agx 防水的 Wfi");
    struct Line
    {
        const char* id;
        QString style;
    } lines[] = {
        {"missing", QString::fromUtf16(u"font-family:\u5B8B\u4F53;")},
        {"none", QString()},
        {"own", QStringLiteral("font-family:%1;")
                    .arg(CVZChatingLogWidget::chatFontFamily(*log->view()->page()->settings()))},
        {"serif", QStringLiteral("font-family:serif;")},
    };
    for (const Line& line : lines) {
        log->insertMsg(QStringLiteral("<span id=\"%1\" style=\"%2\">%3</span>")
                           .arg(QLatin1String(line.id), line.style, words),
                       1);
    }
    // The whole page, then each line's part of it.
    QImage page(frame()->contentsSize(), QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        frame()->render(&painter);
    }
    auto picture = [&](const char* id) {
        const QWebElement element = frame()->findFirstElement(QStringLiteral("#%1").arg(QLatin1String(id)));
        return page.copy(element.geometry());
    };
    const QImage own = picture("own");
    ASSERT_FALSE(own.isNull());
    EXPECT_EQ(picture("missing"), own);
    EXPECT_EQ(picture("none"), own);
    EXPECT_NE(picture("serif"), own) << "a face the desktop has is kept";
}

TEST_F(LogWidgetTest, ThePageSeesOnlyTheBridgesSixCalls)
{
    EXPECT_EQ(js("typeof objectPreview"), "object");
    for (const char* call : {"receiveFile", "saveFileAs", "cancelFileTransmit", "previewImg",
                             "openCurrentFile", "openCurrentFolder"}) {
        SCOPED_TRACE(call);
        EXPECT_EQ(js(QStringLiteral("typeof objectPreview.%1").arg(call)), "function");
    }
    // Nothing of the widget: not its window operations, not its signals.
    for (const char* other :
         {"close", "hide", "setStyleSheet", "signalOpenFile", "setPageHtml", "recordFile"}) {
        SCOPED_TRACE(other);
        EXPECT_EQ(js(QStringLiteral("typeof objectPreview.%1").arg(other)), "undefined");
    }
    QPointer<CVZChatLogBridge> bridge = log->bridge();
    js("try{objectPreview.deleteLater()}catch(e){}");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(bridge.isNull()) << "the page deleted the bridge";
}

TEST_F(LogWidgetTest, ALineShowsExactlyTheTextItWasGiven)
{
    struct Case
    {
        const char* what;
        QString text;
    };
    const Case cases[] = {
        {"one backslash", QStringLiteral("C:\\temp\\new")},
        {"quotes", QStringLiteral("it's \"quoted\"")},
        {"a script string's end", QStringLiteral("');vzSentinel.trip();//")},
        {"an escaped one", QStringLiteral("\\');vzSentinel.trip();//")},
        {"line and paragraph separators", QStringLiteral("one\u2028two\u2029three")},
        {"a placeholder", QStringLiteral("name %1 %2 stays")},
        {"a closing script tag", QStringLiteral("</script><script>vzSentinel.trip()</script>")},
        {"control characters", QStringLiteral("a\tb\x01"
                                              "c\x1b"
                                              "d")},
        {"CJK and an astral character", QStringLiteral("你好 \U0001F600")},
    };
    int id = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log->insertMsg(htmlEscaped(c.text), id);
        EXPECT_EQ(js(QStringLiteral("document.getElementById('%1').textContent").arg(id)), c.text);
        EXPECT_EQ(js(QStringLiteral("document.getElementById('%1').className").arg(id)), "Message");
        ++id;
    }
    ASSERT_TRUE(settle());
    EXPECT_EQ(sentinel.trips, 0);
}

TEST_F(LogWidgetTest, InsertingKeepsThePageAtItsEndEvenWhenScrolledUp)
{
    for (int id = 1; id <= 60; ++id)
        log->insertMsg(QStringLiteral("<div class=\"content\">line %1</div>").arg(id), id);
    ASSERT_GT(jsInt("document.body.scrollHeight"), log->view()->height());
    log->scrollTo(0);
    EXPECT_EQ(jsInt("document.body.scrollTop"), 0);
    log->insertMsg(QStringLiteral("<div class=\"content\">the last</div>"), 61);
    EXPECT_GT(jsInt("document.body.scrollTop"), 0);
    EXPECT_EQ(jsInt("document.body.scrollTop + window.innerHeight"), jsInt("document.body.scrollHeight"));

    log->scrollTo(0);
    log->scrollTo(2);
    EXPECT_EQ(jsInt("document.body.scrollTop"), 0) << "2 is neither end";
    log->scrollTo(1);
    EXPECT_GT(jsInt("document.body.scrollTop"), 0);

    log->clearMsg();
    EXPECT_EQ(jsInt("document.getElementById('contentbox').childNodes.length"), 0);
}

// A line of a downloaded history as the panel formats it: a floated sender
// and time, then its body.
QString historyLineHtml(int n)
{
    return QStringLiteral("<div class=\"%1\">访客 %2</div><div class=\"%3\"> 10:%4 </div>"
                          "<div class=\"content\">第 %2 句 line %2 &amp; more</div>")
        .arg(n % 2 == 0 ? QStringLiteral("sender_me") : QStringLiteral("sender"))
        .arg(n)
        .arg(n % 2 == 0 ? QStringLiteral("time_me") : QStringLiteral("time"))
        .arg(n % 60, 2, 10, QLatin1Char('0'));
}

// A picture of one dot, which the page has at once.
const char* const kLogDotPicture =
    "data:image/gif;base64,R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7";

QString historyHtml(int lines)
{
    QString html;
    for (int n = 1; n <= lines; ++n)
        html += historyLineHtml(n);
    return html;
}

// The text of every body in the page, in order.
QStringList shownBodies(QWebFrame* frame)
{
    QStringList bodies;
    for (const QWebElement& body : frame->findAllElements(QStringLiteral(".content")))
        bodies << body.toPlainText();
    return bodies;
}

QStringList historyBodies(int lines)
{
    QStringList bodies;
    for (int n = 1; n <= lines; ++n)
        bodies << QStringLiteral("第 %1 句 line %1 & more").arg(n);
    return bodies;
}

TEST_F(LogWidgetTest, ALongHistoryGoesInByPartsInOrderAndLooksAsIfLaidOutAtOnce)
{
    constexpr int kLines = 600;
    const QString html = historyHtml(kLines);
    const QStringList all = historyBodies(kLines);
    QSignalSpy allShown(log.get(), &CVZChatingLogWidget::signalAllLinesShown);
    log->insertMsg(html, 7);
    // Its end is there at once, scrolled to; the earlier lines follow in
    // later turns, into the same one div.
    ASSERT_TRUE(log->hasWaitingLines());
    const QStringList atOnce = shownBodies(frame());
    ASSERT_FALSE(atOnce.isEmpty());
    EXPECT_LT(atOnce.size(), kLines);
    EXPECT_EQ(atOnce, all.mid(kLines - atOnce.size()));
    EXPECT_EQ(jsInt("document.body.scrollTop + window.innerHeight"), jsInt("document.body.scrollHeight"));

    ASSERT_TRUE(vztest::pumpUntil([&] { return allShown.count() > 0; }, logtest::kLogLoadTimeoutMs));
    EXPECT_FALSE(log->hasWaitingLines());
    EXPECT_EQ(jsInt("document.getElementById('contentbox').childNodes.length"), 1);
    EXPECT_EQ(js("document.getElementById('contentbox').firstChild.id"), "7");
    EXPECT_EQ(js("document.getElementById('contentbox').firstChild.className"), "Message");
    EXPECT_EQ(shownBodies(frame()), all);
    EXPECT_EQ(jsInt("document.body.scrollTop + window.innerHeight"), jsInt("document.body.scrollHeight"));
    // No header was parted from its body.
    EXPECT_EQ(jsInt("document.querySelectorAll('#contentbox .content').length"), kLines);
    EXPECT_EQ(
        jsInt(
            "Array.prototype.filter.call(document.querySelectorAll('#contentbox .content'),"
            "function(c){var h=c.previousElementSibling;return !h||h.className.indexOf('time')!==0}).length"),
        0);

    // The same history laid out in one turn, in a log of the same size: the
    // clerk sees the same page at its end and at its top.
    const std::unique_ptr<CVZChatingLogWidget> laidOutAtOnce = logLaidOutAtOnce(html, log->size());
    ASSERT_NE(laidOutAtOnce, nullptr) << "the reference log's template did not load";
    CVZChatingLogWidget& reference = *laidOutAtOnce;
    reference.scrollTo(1);
    const QImage end = log->view()->grab().toImage();
    EXPECT_EQ(end, reference.view()->grab().toImage()) << "the end differs";
    log->scrollTo(0);
    reference.scrollTo(0);
    const QImage top = log->view()->grab().toImage();
    EXPECT_EQ(top, reference.view()->grab().toImage()) << "the top differs";
    EXPECT_NE(top, end) << "the pictures show no lines";
}

TEST_F(LogWidgetTest, AHistoryByPartsLooksAndCopiesAsLaidOutAtOnceWhateverItsLines)
{
    // Among the lines: the last conversation's tip at the top, a header
    // without a body before another line, a sender too long for one row, a
    // time with a picture and a body with a link.
    const QString longName = QStringLiteral("很长的访客名字 a visitor's long name ").repeated(6);
    QString html =
        QStringLiteral("<div class=\"LastChattingHistroyTip\"><div><hr class=\"Line2\" size=\"1\" "
                       "width=\"100%%\"></div>以下是客服<span class=\"Clerk\">小王</span>与该访客的"
                       "对话记录</div>");
    html += QStringLiteral("<div class=\"sender\">访客 a</div><div class=\"time\"> 09:01 </div>");
    html += QStringLiteral("<div class=\"sender\">%1</div><div class=\"time\"> 09:02 </div>"
                           "<div class=\"content\">第 a 句</div>")
                .arg(longName);
    html += QStringLiteral("<div class=\"sender\">访客 b</div><div class=\"time\"> 09:03 <img src=\"%1\" "
                           "width=\"12\" height=\"12\" alt=\"手机\" /></div>"
                           "<div class=\"content\" style=\"font-size:10pt;color:#336699;\">第 b 句 "
                           "<a href=\"http://example.com/p?id=6\" >http://example.com/p?id=6</a></div>")
                .arg(QLatin1String(kLogDotPicture));
    for (int n = 1; n <= 300; ++n)
        html += historyLineHtml(n);
    html += QStringLiteral("<div class=\"sender\">访客 c</div><div class=\"time\"> 11:00 </div>");
    log->insertMsg(html, 7);
    ASSERT_TRUE(log->hasWaitingLines());
    ASSERT_TRUE(vztest::pumpUntil([&] { return !log->hasWaitingLines(); }, logtest::kLogLoadTimeoutMs));

    const std::unique_ptr<CVZChatingLogWidget> laidOutAtOnce = logLaidOutAtOnce(html, log->size());
    ASSERT_NE(laidOutAtOnce, nullptr) << "the reference log's template did not load";
    CVZChatingLogWidget& reference = *laidOutAtOnce;
    const auto pictureShown = [](QWebFrame* page) {
        return page->evaluateJavaScript(QStringLiteral("document.images[0].complete")).toBool();
    };
    ASSERT_TRUE(vztest::pumpUntil(
        [&] { return pictureShown(frame()) && pictureShown(reference.view()->page()->mainFrame()); },
        logtest::kLogLoadTimeoutMs));
    for (int where : {1, 0}) {
        SCOPED_TRACE(where);
        log->scrollTo(where);
        reference.scrollTo(where);
        EXPECT_EQ(log->view()->grab().toImage(), reference.view()->grab().toImage());
    }
    const QString copied = frame()->toPlainText();
    EXPECT_EQ(copied, reference.view()->page()->mainFrame()->toPlainText());
    // The sender's box clips a long name (with an ellipsis), and the text
    // copied of it runs into the time.
    EXPECT_TRUE(copied.contains(QRegularExpression(QStringLiteral("访客 a ?09:01 很长的访客名字"))))
        << "a header's row was broken: " << copied.left(200).toStdString();
}

TEST_F(LogWidgetTest, WhileAHistoryGoesInANewLineFollowsItAndASavedPageHoldsEveryLine)
{
    constexpr int kLines = 600;
    log->insertMsg(historyHtml(kLines), 1);
    ASSERT_TRUE(log->hasWaitingLines());
    log->insertMsg(QStringLiteral("<div class=\"content\">the new line</div>"), 2);
    QStringList expected = historyBodies(kLines);
    expected << QStringLiteral("the new line");
    EXPECT_EQ(shownBodies(frame()), expected) << "the history was not finished before the next line";

    log->insertMsg(historyHtml(kLines), 3);
    ASSERT_TRUE(log->hasWaitingLines());
    const QString saved = log->pageHtml();
    expected << historyBodies(kLines);
    EXPECT_EQ(shownBodies(frame()), expected) << "the saved page misses lines";
    EXPECT_FALSE(log->hasWaitingLines());
    log->clearMsg();
    ASSERT_TRUE(setPageAndWait(saved));
    EXPECT_EQ(shownBodies(frame()), expected);
    EXPECT_EQ(jsInt("document.querySelectorAll('[data-vz-filling]').length"), 0);

    // A history cleared away while it goes in leaves nothing behind.
    log->insertMsg(historyHtml(kLines), 4);
    log->clearMsg();
    EXPECT_FALSE(log->hasWaitingLines());
    EXPECT_EQ(jsInt("document.getElementById('contentbox').childNodes.length"), 0);
}

TEST_F(LogWidgetTest, ALongLineThatCannotBePartedGoesInWholeAtOnce)
{
    const QString body = QStringLiteral("很长的留言 long line &amp; ").repeated(2000);
    const QString history = historyHtml(300);
    struct Case
    {
        const char* what;
        QString html;
    };
    const Case cases[] = {
        {"one line of 60 KB", QStringLiteral("<div class=\"content\">%1</div>").arg(body)},
        {"text at the top", QStringLiteral("plain text ") + history},
        {"an element left open", history + QStringLiteral("<div class=\"content\">open")},
        {"a comment", QStringLiteral("<!-- x -->") + history},
        {"a \">\" in a quoted value", history + QStringLiteral("<div title=\"a>b\">x</div>") + history},
    };
    int id = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log->clearMsg();
        log->insertMsg(c.html, id);
        EXPECT_FALSE(log->hasWaitingLines());
        EXPECT_EQ(js(QStringLiteral("document.getElementById('%1').textContent").arg(id)),
                  js(QStringLiteral("(function(h){var d=document.createElement('div');d.innerHTML=h;"
                                    "return d.textContent})(%1)")
                         .arg(vzscript::jsString(c.html))));
        ++id;
    }
    log->clearMsg();
    log->insertMsg(cases[0].html, 9);
    EXPECT_EQ(js("document.getElementById('9').textContent"),
              QStringLiteral("很长的留言 long line & ").repeated(2000));
}

TEST_F(LogWidgetTest, LinesBreakBetweenWordsAndInsideAWordOnlyWhereItIsLongerThanTheLine)
{
    // The words of line 7 that the layout split over two lines; a word of
    // more than 30 characters may be split, it cannot fit.
    const char* splitWords =
        "(function(){var bad=[];var w=document.createTreeWalker(document.getElementById('7'),"
        "NodeFilter.SHOW_TEXT,null,false);var n;while((n=w.nextNode())){var re=/[^\\s\\u00a0]+/g;var m;"
        "while((m=re.exec(n.data))){if(m[0].length>30)continue;var r=document.createRange();"
        "r.setStart(n,m.index);r.setEnd(n,m.index+m[0].length);var tops={};var rs=r.getClientRects();"
        "for(var i=0;i<rs.length;++i)if(rs[i].width>0)tops[Math.round(rs[i].top)]=1;"
        "if(Object.keys(tops).length>1)bad.push(m[0]);}}return bad.join(' ');})()";
    const QString words = QStringLiteral("remind box ok, the parcel arrives tomorrow morning ").repeated(4);
    const QString longWord = QString(QLatin1Char('x')).repeated(120);
    CVZChatMessageFormat message;
    QString line;
    ASSERT_TRUE(message.toHtml(QStringLiteral("<m t=\"%1%2\"/>").arg(words, longWord), line,
                               CVZChatMessageFormat::TVZEmotionPicture(), false));
    // Runs of blanks and a link among the words.
    const QString mixed = QStringLiteral("Line  with   words; see http://a.cn/x now  ").repeated(4);
    QString mixedLine;
    ASSERT_TRUE(message.toHtml(QStringLiteral("<m t=\"%1%2\"/>").arg(mixed, longWord), mixedLine,
                               CVZChatMessageFormat::TVZEmotionPicture(), false));
    const struct
    {
        const char* what;
        QString html;
    } cases[] = {
        {"a chat line", line},
        {"a chat line with runs of blanks and links", mixedLine},
        {"a notice",
         QStringLiteral("<div class=\"FriendTip\"><table><tr><td align=\"left\" valign=\"top\"></td>"
                        "<td class=\"FriendTip\">%1%2</td></tr></table></div>")
             .arg(htmlEscaped(words), longWord)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<CVZChatingLogWidget> narrow = logLaidOutAtOnce(c.html, QSize(180, 400));
        ASSERT_TRUE(narrow);
        QWebFrame* frame = narrow->view()->page()->mainFrame();
        const auto run = [&](const QString& script) { return frame->evaluateJavaScript(script); };
        EXPECT_EQ(run(QString::fromLatin1(splitWords)).toString(), QString());
        // The words went over several lines, and the word longer than the
        // line was broken instead of running out of the log.
        EXPECT_GT(run(QStringLiteral("document.getElementById('7').offsetHeight")).toInt(), 100);
        EXPECT_LE(run(QStringLiteral("document.getElementById('7').scrollWidth")).toInt(),
                  run(QStringLiteral("document.getElementById('7').clientWidth")).toInt());
    }
}

TEST_F(LogWidgetTest, TransferLinesAreRemovedByTheirTransferWithoutTouchingALineOfTheSameNumber)
{
    log->insertMsg(QStringLiteral("message five"), 5);
    log->createProgress(5, QStringLiteral("正在发送<font color=\"#0488C5\">%1</font>文件中...")
                               .arg(htmlEscaped(QStringLiteral("a<b>.txt"))));
    EXPECT_EQ(jsInt("document.querySelectorAll('.ProgressBox > .Msg, .ProgressBox > .Progress > div, "
                    ".ProgressBox > .Speed').length"),
              3);
    EXPECT_EQ(js("document.querySelector('.ProgressBox .Msg').textContent"), "正在发送a<b>.txt文件中...");
    // Before a byte is counted the bar shows that it waits, not an empty track.
    EXPECT_GT(jsInt("document.querySelector('.ProgressBox .Progress div').offsetWidth"), 0);

    log->removeElement(5);
    EXPECT_EQ(jsInt("document.querySelectorAll('.ProgressBox').length"), 0);
    EXPECT_EQ(js("document.getElementById('5').textContent"), "message five");
    log->removeElement(77); // none: nothing happens
    EXPECT_EQ(jsInt("document.getElementById('contentbox').childNodes.length"), 1);
}

TEST_F(LogWidgetTest, AFileOfferShowsTheNameAsTextAndItsLinksReportTheTransfer)
{
    QSignalSpy accepted(log.get(), &CVZChatingLogWidget::signalAcceptFileTransmit);
    QSignalSpy savedAs(log.get(), &CVZChatingLogWidget::signalFileSaveAsTransmit);
    QSignalSpy rejected(log.get(), &CVZChatingLogWidget::signalRejectTransmit);
    const QString name = QStringLiteral("it's \"x\" <img src=y onerror=vzSentinel.trip()> \\.doc");
    log->showFileRequest(42, name);

    EXPECT_EQ(js("document.querySelector('.filetransmit span').textContent"), name);
    EXPECT_EQ(js("document.querySelector('.filetransmit').className"), "filetransmit");
    // It reads as a notice: the notice icon, the text where a notice's text
    // stands, the links in the skin's link colour.
    log->insertMsg(
        QStringLiteral("<div class=\"FriendTip\"><table><tr><td align=\"left\" valign=\"top\">"
                       "<img src=\"x.png\" width=\"16\" height=\"16\"/></td><td class=\"FriendTip\">"
                       "notice</td></tr></table></div>"),
        43);
    EXPECT_TRUE(
        js("document.querySelector('.filetransmit img').getAttribute('src')").endsWith("/Tip_Notice.png"));
    EXPECT_EQ(jsInt("document.querySelector('.filetransmit td:nth-child(2)').getBoundingClientRect().left"),
              jsInt("document.querySelector('td.FriendTip').getBoundingClientRect().left"));
    EXPECT_EQ(js("getComputedStyle(document.querySelector('.filetransmit label')).color"),
              "rgb(0, 102, 204)");
    // Each call waits until the page's script returned.
    frame()->evaluateJavaScript(
        QStringLiteral("var l=document.querySelectorAll('.filetransmit label');l[0].click();l[1].click();"
                       "l[2].click()"));
    EXPECT_EQ(accepted.count() + savedAs.count() + rejected.count(), 0) << "ran inside the page's script";
    QCoreApplication::sendPostedEvents(log.get(), QEvent::MetaCall);
    ASSERT_EQ(accepted.count(), 1);
    EXPECT_EQ(accepted.first().first().toInt(), 42);
    ASSERT_EQ(savedAs.count(), 1);
    EXPECT_EQ(savedAs.first().first().toInt(), 42);
    ASSERT_EQ(rejected.count(), 1);
    EXPECT_EQ(rejected.first().first().toInt(), 42);

    log->removeElement(42);
    EXPECT_EQ(jsInt("document.querySelectorAll('.filetransmit').length"), 0);
    ASSERT_TRUE(settle());
    EXPECT_EQ(sentinel.trips, 0);
}

// A line the engine does not run (stopped, or no script at all for a
// while) is said in the log and goes in again, with the lines after it
// behind it, once the engine runs it; none is lost or goes twice.
TEST_F(LogWidgetTest, ALineTheEngineDidNotRunGoesInAgainInItsOrder)
{
    logtest::CLogWarnings warnings;
    QWebSettings* settings = log->view()->page()->settings();
    settings->setAttribute(QWebSettings::JavascriptEnabled, false);
    log->insertMsg(QStringLiteral("one"), 1);
    log->insertMsg(QStringLiteral("two"), 2);
    log->showFileRequest(3, QStringLiteral("three.txt"));
    EXPECT_TRUE(log->hasStoppedScripts());
    EXPECT_EQ(warnings.count(QStringLiteral("stopped on its way into the log")), 1);
    settings->setAttribute(QWebSettings::JavascriptEnabled, true);
    ASSERT_TRUE(vztest::pumpUntil([this] { return !log->hasStoppedScripts(); }, 10000));
    EXPECT_EQ(js("Array.prototype.map.call(document.getElementById('contentbox').children, "
                 "function (e) { return e.id; }).join(',')"),
              QStringLiteral("1,2,file3"));
    EXPECT_EQ(warnings.count(QStringLiteral("the stopped lines are in the log")), 1);

    // A script error is the script's own: said, not run again.
    log->runJavaScript(QStringLiteral("noSuchFunction()"));
    EXPECT_FALSE(log->hasStoppedScripts());
    EXPECT_EQ(warnings.count(QStringLiteral("a script of the log failed")), 1);
}

TEST_F(LogWidgetTest, FileLinksOpenTheRecordedFileAndItsFolderAlsoFromARestoredPage)
{
    QSignalSpy files(log.get(), &CVZChatingLogWidget::signalOpenFile);
    QSignalSpy folders(log.get(), &CVZChatingLogWidget::signalOpenFolder);
    const QString path = QStringLiteral("/home/clerk/Received Files/it's \"a\" \\ <b>.txt");
    log->showFileLinks(9, path);
    const char* click = "document.querySelectorAll('.filetransmit label')[%1].click()";

    js(QString::fromLatin1(click).arg(0));
    js(QString::fromLatin1(click).arg(1));
    ASSERT_EQ(files.count(), 1);
    EXPECT_EQ(files.first().first().toString(), path);
    ASSERT_EQ(folders.count(), 1);
    EXPECT_EQ(folders.first().first().toString(), path);

    ASSERT_TRUE(setPageAndWait(log->pageHtml()));
    js(QString::fromLatin1(click).arg(0));
    js(QString::fromLatin1(click).arg(1));
    EXPECT_EQ(files.count(), 2);
    EXPECT_EQ(folders.count(), 2);
    EXPECT_EQ(log->bridge()->callCount(), 4);
}

TEST_F(LogWidgetTest, TheBridgeOpensAndPreviewsOnlyWhatTheClientRecordedOrWrote)
{
    QTemporaryDir pictures;
    ASSERT_TRUE(pictures.isValid());
    log->setUserEmotionsFolder(pictures.path());
    log->recordFile(QStringLiteral("/home/clerk/ReceivedFiles/offer.zip"));
    QSignalSpy files(log.get(), &CVZChatingLogWidget::signalOpenFile);
    QSignalSpy folders(log.get(), &CVZChatingLogWidget::signalOpenFolder);
    QSignalSpy previews(log.get(), &CVZChatingLogWidget::signalPreviewImg);
    logtest::CLogWarnings warnings;

    struct Case
    {
        const char* what;
        const char* call; // the bridge's call
        QString argument; // given through the page as a string
        int files;
        int folders;
        QString preview; // empty: none
    };
    const QString recorded = QStringLiteral("/home/clerk/ReceivedFiles/offer.zip");
    const QString own = pictures.path();
    auto fileUrl = [](const QString& path) { return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded); };
    const Case cases[] = {
        {"a recorded file", "openCurrentFile", recorded, 1, 0, {}},
        {"its folder", "openCurrentFolder", recorded, 0, 1, {}},
        {"a file never recorded", "openCurrentFile", "/etc/passwd", 0, 0, {}},
        {"a recorded file's neighbour", "openCurrentFolder", "/home/clerk/ReceivedFiles/x", 0, 0, {}},
        {"climbing out of a recorded path", "openCurrentFile", recorded + "/../../.bashrc", 0, 0, {}},
        {"an empty path", "openCurrentFile", "", 0, 0, {}},
        {"a web picture's thumbnail", "previewImg", "http://pics.example/a%20b/mini_x.jpg", 0, 0,
         "http://pics.example/a b/x.jpg"},
        {"a web picture with a CJK name", "previewImg",
         "http://pics.example/%E6%88%AA%E5%9B%BE/mini_%E5%9B%BE.jpg", 0, 0,
         QString::fromUtf16(u"http://pics.example/\u622A\u56FE/\u56FE.jpg")},
        {"one given decoded", "previewImg",
         QString::fromUtf16(u"http://pics.example/\u622A\u56FE/mini_\u56FE.jpg"), 0, 0,
         QString::fromUtf16(u"http://pics.example/\u622A\u56FE/\u56FE.jpg")},
        {"a picture the client wrote", "previewImg", fileUrl(own + "/mini_3_1700000000.png"), 0, 0,
         QUrl::fromLocalFile(own + "/3_1700000000.png").toString()},
        {"one with a CJK name and a number sign", "previewImg",
         fileUrl(own + QString::fromUtf16(u"/mini_\u622A\u56FE #2.png")), 0, 0,
         QUrl::fromLocalFile(own + QString::fromUtf16(u"/\u622A\u56FE #2.png")).toString()},
        {"a picture elsewhere on the disk", "previewImg", "file:///etc/mini_shadow", 0, 0, {}},
        {"climbing out of the picture folder", "previewImg", fileUrl(own) + "/../mini_x.png", 0, 0, {}},
        {"a script address", "previewImg", "javascript:vzSentinel.trip()", 0, 0, {}},
        {"a data address", "previewImg", "data:image/png;base64,AAAA", 0, 0, {}},
        {"an empty picture", "previewImg", "", 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        files.clear();
        folders.clear();
        previews.clear();
        js(QStringLiteral("objectPreview.%1(%2)")
               .arg(QString::fromLatin1(c.call), vzscript::jsString(c.argument)));
        EXPECT_EQ(files.count(), c.files);
        EXPECT_EQ(folders.count(), c.folders);
        if (c.preview.isEmpty()) {
            EXPECT_EQ(previews.count(), 0);
        } else {
            ASSERT_EQ(previews.count(), 1);
            EXPECT_EQ(previews.first().first().toString(), c.preview);
        }
    }
    // What is handed on is the path as recorded, not the page's spelling of it.
    files.clear();
    js("objectPreview.openCurrentFile('/home/clerk/x/..//ReceivedFiles/./offer.zip')");
    ASSERT_EQ(files.count(), 1);
    EXPECT_EQ(files.first().first().toString(), recorded);
    EXPECT_GE(warnings.count("refused"), 6);
    EXPECT_EQ(sentinel.trips, 0);
}

TEST_F(LogWidgetTest, LinksLeaveForTheBrowserAndTheLogStaysOnItsPage)
{
    log->insertMsg(QStringLiteral("<a id=\"web\" href=\"http://example.com/page?q=1\">web</a>"
                                  "<a id=\"res\" href=\"qrc:/ChattingMsgTemplate.html\">res</a>"
                                  "<a id=\"file\" href=\"file:///etc/passwd\">file</a>"),
                   1);
    js("document.getElementById('web').click()");
    js("document.getElementById('res').click()");
    js("document.getElementById('file').click()");
    ASSERT_TRUE(settle());
    ASSERT_EQ(shell.calls.size(), 1u);
    EXPECT_EQ(shell.calls[0].what, "openUrl");
    EXPECT_EQ(shell.calls[0].target, "http://example.com/page?q=1");
    EXPECT_EQ(js("document.getElementById('1').textContent"), "webresfile") << "the log navigated";
    EXPECT_EQ(frame()->url(), QUrl(QString::fromLatin1(CVZChatingLogWidget::kTemplateUrl)));
}

TEST_F(LogWidgetTest, ASavedPageComesBackWholeAndKeepsWorking)
{
    log->insertMsg(QStringLiteral("<div class=\"content\">first &amp; &lt;b&gt;</div>"), 1);
    log->showFileRequest(3, QStringLiteral("report.pdf"));
    const QString saved = log->pageHtml();
    log->clearMsg();
    ASSERT_TRUE(setPageAndWait(saved));
    EXPECT_EQ(js("document.getElementById('1').textContent"), "first & <b>");

    log->insertMsg(QStringLiteral("second"), 2);
    EXPECT_EQ(jsInt("document.getElementById('contentbox').childNodes.length"), 3);
    QSignalSpy accepted(log.get(), &CVZChatingLogWidget::signalAcceptFileTransmit);
    js("document.querySelector('.filetransmit label').click()");
    EXPECT_EQ(accepted.count(), 1);
    log->removeElement(3);
    EXPECT_EQ(jsInt("document.querySelectorAll('.filetransmit').length"), 0);
}

TEST_F(LogWidgetTest, AConversationSeenFirstStartsEmptyAfterAnotherWasRestored)
{
    const QString emptyPage = log->templateHtml();
    log->insertMsg(QStringLiteral("visitor A's line"), 1);
    ASSERT_TRUE(setPageAndWait(log->pageHtml()));
    EXPECT_EQ(log->templateHtml(), emptyPage);

    // A line for visitor B, not shown, goes into a page started from the
    // template, as the panel's cache does it.
    QString pageOfB = log->templateHtml();
    const int last = pageOfB.lastIndexOf(QStringLiteral("</div>"));
    ASSERT_GE(last, 0);
    pageOfB.insert(last, QStringLiteral("<div class=\"content\">visitor B's line</div>"));
    ASSERT_TRUE(setPageAndWait(pageOfB));
    EXPECT_EQ(js("document.getElementById('contentbox').textContent"), "visitor B's line");
}

TEST_F(LogWidgetTest, ALineInsertedRightAfterARestoreIsKept)
{
    log->insertMsg(QStringLiteral("kept line"), 1);
    const QString saved = log->pageHtml();
    log->clearMsg();
    QSignalSpy finished(log->view(), &QWebView::loadFinished);
    log->setPageHtml(saved);
    log->insertMsg(QStringLiteral("new line"), 2);
    ASSERT_TRUE(vztest::pumpUntil([&] { return finished.count() > 0; }, logtest::kLogLoadTimeoutMs));
    ASSERT_TRUE(settle());
    EXPECT_EQ(js("document.getElementById('contentbox').textContent"), "kept linenew line");
}

TEST_F(LogWidgetTest, TheMenuOnPlainTextOffersOnlySelectAll)
{
    log->insertMsg(QStringLiteral("<div class=\"content\" id=\"t\">plain text here</div>"), 1);
    const QWebElement text = frame()->findFirstElement(QStringLiteral("#t"));
    const SLogMenuState state = openLogMenu(*log, text.geometry().center());
    EXPECT_EQ(state.texts, (QStringList{"复制图像", "另存图像", "复 制", "全 选"}));
    EXPECT_EQ(state.enabled, (std::vector<bool>{false, false, false, true}));

    js("var r=document.createRange();r.selectNodeContents(document.getElementById('t'));"
       "window.getSelection().removeAllRanges();window.getSelection().addRange(r)");
    EXPECT_EQ(openLogMenu(*log, text.geometry().center()).enabled,
              (std::vector<bool>{false, false, true, true}));

    // A right click on the view runs the same menu.
    bool shown = false;
    QObject::connect(log->menu(), &QMenu::aboutToShow, log->menu(), [&] {
        shown = true;
        QMetaObject::invokeMethod(log->menu(), "close", Qt::QueuedConnection);
    });
    const QPoint at = text.geometry().center();
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, log->view()->mapToGlobal(at));
    QApplication::sendEvent(log->view(), &click);
    EXPECT_TRUE(shown);
}

TEST(LogPictureNames, APicturesNameIsTheBareNameOfItsFileWithoutTheThumbnailPrefix)
{
    struct Case
    {
        const char* what;
        QString address;
        QString name;
    };
    const Case cases[] = {
        {"a thumbnail on the web", "http://pics.example/a/mini_x.png", "x.png"},
        {"a query is no part of it", "http://pics.example/a/x.png?size=1/2&n=mini_y", "x.png"},
        {"a local file, decoded", "file:///tmp/e/mini_%E6%88%AA%20%231.png",
         QString::fromUtf16(u"\u622A #1.png")},
        {"encoded separators", "http://pics.example/..%2F..%2Fetc%5Cpasswd", "passwd"},
        {"a climbing segment", "http://pics.example/a/..", ""},
        {"a folder", "http://pics.example/dir/", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CVZChatingLogWidget::pictureNameOf(c.address), c.name);
    }
}

class LogPictureTest : public LogWidgetTest
{
protected:
    void SetUp() override
    {
        LogWidgetTest::SetUp();
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(QDir().mkpath(own()));
        ASSERT_TRUE(QDir().mkpath(web()));
        log->setUserEmotionsFolder(own());
        QApplication::clipboard()->setText(QStringLiteral("before"));
    }
    void TearDown() override
    {
        CVZEmotionSet::clear();
        LogWidgetTest::TearDown();
    }

    QString own() const { return folder.path() + "/Emotions"; }
    QString web() const { return folder.path() + "/web"; }

    // Shows a picture and opens the menu on it; false when it did not load.
    bool showPictureAndOpenMenu(const QString& path)
    {
        log->insertMsg(QStringLiteral("<img id=\"p\" class=\"emotion\" src=\"%1\" alt=\"\" />")
                           .arg(htmlAttributeEscaped(QUrl::fromLocalFile(path).toString())),
                       ++line);
        if (!vztest::pumpUntil([&] { return js("document.getElementById('p').naturalWidth") != "0"; },
                               logtest::kLogLoadTimeoutMs))
            return false;
        const QWebElement picture = frame()->findFirstElement(QStringLiteral("#p"));
        const SLogMenuState state = openLogMenu(*log, picture.geometry().center());
        js("document.getElementById('p').id=''");
        return state.enabled == (std::vector<bool>{true, true, false, true});
    }

    QTemporaryDir folder;
    int line = 0;
};

TEST_F(LogPictureTest, SavingAThumbnailProposesTheFullNameAndSavesTheFullPicture)
{
    ASSERT_TRUE(writeLogPicture(own() + "/5_1700000000.png", Qt::red));
    ASSERT_TRUE(writeLogPicture(own() + "/mini_5_1700000000.png", Qt::blue));
    ASSERT_TRUE(showPictureAndOpenMenu(own() + "/mini_5_1700000000.png"));

    CVZScriptedModalRunner runner;
    CVZModalRunnerScope scope(runner);
    QString proposed;
    QStringList filters;
    const QString target = folder.path() + "/saved.png";
    runner.answer([&](QDialog& box) {
        auto& dialog = dynamic_cast<QFileDialog&>(box);
        proposed = QFileInfo(dialog.selectedFiles().value(0)).fileName();
        filters = dialog.nameFilters();
        dialog.selectFile(target);
        return int(QDialog::Accepted);
    });
    log->savePictureAction()->trigger();
    ASSERT_EQ(runner.records.size(), 1u);
    EXPECT_EQ(runner.records[0].title, "文件另存为");
    EXPECT_EQ(proposed, "5_1700000000.png");
    EXPECT_EQ(filters, (QStringList{"图像文件 (*.jpg *.jpeg)", "全部文件 (*.*)"}));
    EXPECT_EQ(logPictureColour(QImage(target)), QColor(Qt::red));

    // A cancelled box saves nothing.
    QFile::remove(target);
    runner.answer(QDialog::Rejected);
    log->savePictureAction()->trigger();
    EXPECT_FALSE(QFileInfo::exists(target));
}

TEST_F(LogPictureTest, CopyingAPictureWithoutThumbnailPrefixCopiesThatVeryFile)
{
    ASSERT_TRUE(writeLogPicture(own() + "/7_1700000000.png", Qt::green));
    ASSERT_TRUE(showPictureAndOpenMenu(own() + "/7_1700000000.png"));
    log->copyPictureAction()->trigger();
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(QString::fromUtf8(data->data("emotion/imagename")), "7_1700000000.png");
    EXPECT_EQ(QString::fromUtf8(data->data("emotion/imageurl")), own() + "/7_1700000000.png");
    EXPECT_EQ(logPictureColour(qvariant_cast<QImage>(data->imageData())), QColor(Qt::green));
}

TEST_F(LogPictureTest, ARestoredPageShowsItsPicturesAndTheyStillCopy)
{
    ASSERT_TRUE(writeLogPicture(own() + "/8_1700000000.png", Qt::green));
    ASSERT_TRUE(showPictureAndOpenMenu(own() + "/8_1700000000.png"));
    ASSERT_TRUE(setPageAndWait(log->pageHtml()));
    js("document.querySelector('img.emotion').id='p'");
    ASSERT_TRUE(vztest::pumpUntil([&] { return js("document.getElementById('p').naturalWidth") == "24"; },
                                  logtest::kLogLoadTimeoutMs));
    const SLogMenuState state =
        openLogMenu(*log, frame()->findFirstElement(QStringLiteral("#p")).geometry().center());
    EXPECT_EQ(state.enabled, (std::vector<bool>{true, true, false, true}));
    log->copyPictureAction()->trigger();
    ASSERT_NE(QApplication::clipboard()->mimeData(), nullptr);
    EXPECT_EQ(QString::fromUtf8(QApplication::clipboard()->mimeData()->data("emotion/imageurl")),
              own() + "/8_1700000000.png");
}

TEST_F(LogPictureTest, CopyingAVisitorsPictureKeepsOneLocalCopyAndPutsItOnTheClipboard)
{
    const QString shown = web() + "/visitor.png";
    ASSERT_TRUE(writeLogPicture(shown, Qt::yellow));
    ASSERT_TRUE(showPictureAndOpenMenu(shown));
    log->copyPictureAction()->trigger();
    const QString copy = own() + "/visitor.png";
    ASSERT_TRUE(QFileInfo::exists(copy));
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(QString::fromUtf8(data->data("emotion/imageurl")), copy);
    EXPECT_EQ(QString::fromUtf8(data->data("emotion/imagename")), "visitor.png");
    EXPECT_TRUE(log->isRecordedFile(copy));

    // Again: the copy is found and not written a second time.
    ASSERT_TRUE(writeLogPicture(copy, Qt::magenta));
    ASSERT_TRUE(showPictureAndOpenMenu(shown));
    log->copyPictureAction()->trigger();
    EXPECT_EQ(logPictureColour(QImage(copy)), QColor(Qt::magenta));
}

TEST_F(LogPictureTest, APicturesNameKeepsItsCharactersThroughTheCopy)
{
    const QString name = QString::fromUtf16(u"\u622A\u56FE #1 100%.png");
    ASSERT_TRUE(writeLogPicture(web() + "/mini_" + name, Qt::yellow));
    ASSERT_TRUE(showPictureAndOpenMenu(web() + "/mini_" + name));
    log->copyPictureAction()->trigger();
    EXPECT_TRUE(QFileInfo::exists(own() + "/" + name));
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(QString::fromUtf8(data->data("emotion/imagename")), name);
    EXPECT_EQ(QString::fromUtf8(data->data("emotion/imageurl")), own() + "/" + name);
}

TEST_F(LogPictureTest, AVisitorsWebPictureShowsAlsoInARestoredPage)
{
    vztest::ChildProcess server;
    ASSERT_TRUE(server.start({vztest::python3(), KWZKF_SOURCE_DIR "/tests/service/httpd.py"}));
    const int port = std::atoi(server.startLine("httpd.py").c_str());
    ASSERT_GT(port, 0);
    // Each value encoded whole: a "+" left as it is would reach the server as
    // a blank.
    const QString src =
        QStringLiteral("http://127.0.0.1:%1/text?ctype=%2&body=%3")
            .arg(QString::number(port), QString::fromLatin1(QUrl::toPercentEncoding("image/svg+xml")),
                 QString::fromLatin1(
                     QUrl::toPercentEncoding("<svg xmlns='http://www.w3.org/2000/svg' width='24' height='24'>"
                                             "<rect width='24' height='24' fill='red'/></svg>")));
    log->insertMsg(QStringLiteral("<img id=\"w\" class=\"emotion\" src=\"%1\" alt=\"\" />")
                       .arg(htmlAttributeEscaped(src)),
                   1);
    auto loaded = [&] { return js("document.getElementById('w').naturalWidth") == "24"; };
    ASSERT_TRUE(vztest::pumpUntil(loaded, logtest::kLogLoadTimeoutMs)) << "shown";
    ASSERT_TRUE(setPageAndWait(log->pageHtml()));
    EXPECT_TRUE(vztest::pumpUntil(loaded, logtest::kLogLoadTimeoutMs)) << "restored";
}

TEST_F(LogPictureTest, CopyingAnEmoticonRefersToItsPictureAndWritesNothing)
{
    const QString emoticon = web() + "/e01.png";
    ASSERT_TRUE(writeLogPicture(emoticon, Qt::cyan));
    auto item = std::make_unique<SVZEmotionItem>();
    item->setName(QStringLiteral("smile"));
    item->setSymbol(QStringLiteral("e01"));
    item->setPicPath(emoticon);
    ASSERT_TRUE(CVZEmotionSet::add(std::move(item)));
    ASSERT_TRUE(showPictureAndOpenMenu(emoticon));
    log->copyPictureAction()->trigger();
    EXPECT_FALSE(QFileInfo::exists(own() + "/e01.png"));
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(QString::fromUtf8(data->data("emotion/imageurl")), emoticon);
    EXPECT_EQ(logPictureColour(qvariant_cast<QImage>(data->imageData())), QColor(Qt::cyan));
}

TEST_F(LogPictureTest, ACopyThatCannotBeWrittenLeavesTheClipboardAlone)
{
    const QString shown = web() + "/visitor.png";
    ASSERT_TRUE(writeLogPicture(shown, Qt::yellow));
    log->setUserEmotionsFolder(folder.path() + "/no/such/folder");
    ASSERT_TRUE(showPictureAndOpenMenu(shown));
    log->copyPictureAction()->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "before");
}

} // namespace
