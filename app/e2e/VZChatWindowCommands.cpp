#include "VZChatWindowCommands.h"

#include "VZWidgetFinder.h"

#include "VZButtonBox.h"
#include "VZChatCenterToolBar.h"
#include "VZChatFontToolBar.h"
#include "VZChatLogBridge.h"
#include "VZChatLogWatch.h"
#include "VZChatOperatorPanel.h"
#include "VZChatPictureName.h"
#include "VZChatingLogWidget.h"
#include "VZChattingContent.h"
#include "VZEmotionWidget.h"
#include "VZInputtingWordWidget.h"
#include "VZOnlineClerkClient.h"
#include "VZPaintedText.h"
#include "VZPlatformContent.h"
#include "VZPushButton.h"
#include "VZRichEditWidget.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QStackedWidget>
#include <QUrl>
#include <QWebFrame>
#include <QWebView>

#include <cstdlib>

// Named, not anonymous: kwzkf_e2e is a unity build, and the other command
// files have helpers of the same names.
namespace vzapp::chatcommands {

// The picture button's log copy is this much narrower than the log (its
// scroll bar and margins).
constexpr int kLogCopyMargin = 16;
const char* const kLogCopyPrefix = "mini_";
const char* const kInjectedSentinel = "kwzkfInjected";

std::vector<std::string> ok(const std::string& rest = std::string())
{
    return {rest.empty() ? std::string("ok") : "ok " + rest};
}

std::vector<std::string> error(const std::string& why)
{
    return {"error " + why};
}

std::string encoded(const QString& text)
{
    return QUrl::toPercentEncoding(text).toStdString();
}

std::string json(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

CVZPlatformContent* workArea(CVZOnlineClerkClient& client)
{
    auto* window = dynamic_cast<QWidget*>(client.mainDialog());
    return window != nullptr ? window->findChild<CVZPlatformContent*>() : nullptr;
}

CVZChattingContent* chatPanel(CVZOnlineClerkClient& client)
{
    CVZPlatformContent* area = workArea(client);
    IVZChatPanel* panel = area != nullptr ? area->chatPanel() : nullptr;
    return panel != nullptr ? dynamic_cast<CVZChattingContent*>(panel) : nullptr;
}

QWebView* logView(CVZChattingContent& panel)
{
    return panel.chatLog() != nullptr ? panel.chatLog()->view() : nullptr;
}

// Started with the first command that finds the log, so that every later
// bridge call is counted.
CVZChatLogWatch* logWatch(CVZChattingContent& panel)
{
    CVZChatingLogWidget* log = panel.chatLog();
    if (log == nullptr)
        return nullptr;
    if (auto* watch = log->findChild<CVZChatLogWatch*>(QString(), Qt::FindDirectChildrenOnly))
        return watch;
    return new CVZChatLogWatch(log, kChatLogProbeId);
}

QJsonObject buttonState(const CVZPushButton* button)
{
    if (button == nullptr)
        return QJsonObject();
    return QJsonObject{
        {"text", button->buttonText()}, {"enabled", button->isEnabled()}, {"shown", !button->isHidden()}};
}

QJsonObject panelState(CVZChattingContent& panel, CVZOnlineClerkClient& client)
{
    const SVZContactKey key = panel.currentContact()->key();
    QJsonObject state{{"visitor", QJsonArray{key.kind, key.id}},
                      {"page", panel.inputStack() != nullptr ? panel.inputStack()->currentIndex() : -1}};
    // What the panel decides from: the client's record of the visitor.
    const TVZVisitorRefer record = client.findVisitor(key);
    if (record->key().kind == CVZContact::KindVisitor)
        state.insert("record", QJsonObject{{"state", record->state()},
                                           {"checked", record->checkedFlag()},
                                           {"asksForChat", record->directChatFlag()},
                                           {"siteInvites", record->siteInviteEnabled()},
                                           {"clerk", record->receptionClerkId()}});
    if (CVZRichEditWidget* input = panel.input())
        state.insert("input", QJsonObject{{"enabled", input->isEnabled()}, {"text", input->toPlainText()}});
    if (CVZButtonBox* box = panel.buttonBox())
        state.insert("send", box->sendButton() != nullptr && box->sendButton()->isEnabled());
    if (CVZChatOperatorPanel* op = panel.operatorPanel())
        state.insert("operator", QJsonObject{{"state", op->panelState()},
                                             {"invite", buttonState(op->inviteButton())},
                                             {"direct", buttonState(op->directChatButton())}});
    if (CVZInputtingWordWidget* preview = panel.inputtingPreview())
        state.insert("preview",
                     QJsonObject{{"shown", preview->isVisible()}, {"text", paintedText(*preview)}});
    return state;
}

std::vector<std::string> putPicture(CVZChattingContent& panel, CVZOnlineClerkClient& client,
                                    const QString& source)
{
    const QString folderPath = QString::fromStdString(client.userEmotionsFolder());
    if (folderPath.isEmpty())
        return error("the clerk has no picture folder");
    const QDir folder(folderPath);
    const QString extension = QFileInfo(source).suffix().toLower();
    // The picture button's name, under the panel's line counter.
    const QString name =
        vzchatpicture::newPictureName(folder.path() + QLatin1Char('/'), panel.messageCounter(),
                                      QDateTime::currentSecsSinceEpoch(), extension);
    const QString target = folder.filePath(name);
    if (!QFile::copy(source, target))
        return error("cannot copy " + source.toStdString() + " to " + target.toStdString());
    const QPixmap picture(target);
    if (picture.isNull())
        return error("not a picture: " + source.toStdString());
    if (extension != "gif") {
        const int width =
            panel.chatLog() != nullptr ? panel.chatLog()->width() - kLogCopyMargin : picture.width();
        const QPixmap logCopy = picture.width() > width && width > 0
                                    ? picture.scaledToWidth(width, Qt::FastTransformation)
                                    : picture;
        if (!logCopy.save(folder.filePath(kLogCopyPrefix + name), nullptr, 100))
            return error("cannot write the log copy of " + name.toStdString());
    }
    panel.insertInputPicture(name, target);
    return ok(encoded(name));
}

std::vector<std::string> pickEmotion(CVZChattingContent& panel, CVZOnlineClerkClient& client,
                                     const QString& symbol)
{
    CVZPlatformContent* area = workArea(client);
    CVZEmotionWidget* picker = area != nullptr ? area->emotionPicker() : nullptr;
    if (picker == nullptr || panel.centerToolBar() == nullptr)
        return error("no emoticon picker");
    emit panel.centerToolBar()->onFaceClick();
    if (!picker->isVisible())
        return error("the emoticon picker did not open");
    for (CVZEmotionLabel* cell : picker->findChildren<CVZEmotionLabel*>()) {
        if (cell->symbol().compare(symbol, Qt::CaseInsensitive) == 0) {
            CVZWidgetFinder::mouseClick(*cell);
            return ok();
        }
    }
    return error("no emoticon " + symbol.toStdString() + " in the picker");
}

std::vector<std::string> changeFont(CVZChattingContent& panel, const std::vector<std::string>& w)
{
    CVZChatFontToolBar* bar = panel.fontToolBar();
    if (bar == nullptr || w.size() < 3)
        return error(bar == nullptr ? "no font tool bar" : "panel-font <what> <value>");
    const std::string& what = w[1];
    const bool on = w[2] == "1";
    if (what == "bold")
        emit bar->onFontBold(on);
    else if (what == "italic")
        emit bar->onItalic(on);
    else if (what == "underline")
        emit bar->onUnderLine(on);
    else if (what == "size")
        emit bar->onFontSize(std::atoi(w[2].c_str()));
    else if (what == "name")
        emit bar->onFontName(QString::fromStdString(w[2]));
    else
        return error("panel-font bold|italic|underline|size|name <value>");
    return ok();
}

std::vector<std::string> guard(CVZChattingContent& panel)
{
    CVZChatLogWatch* watch = logWatch(panel);
    QWebView* view = logView(panel);
    if (watch == nullptr || view == nullptr)
        return error("no chat log");
    const QVariant injected = view->page()->mainFrame()->evaluateJavaScript(
        QString("typeof window.%1 !== 'undefined'").arg(kInjectedSentinel));
    // Every call the page made on its script object, refused ones included,
    // but the probes.
    const CVZChatLogBridge* bridge = panel.chatLog()->bridge();
    const int calls = bridge != nullptr ? bridge->callCount() - watch->probes() : watch->calls();
    return ok(json(QJsonObject{{"bridge", calls},
                               {"probes", watch->probes()},
                               {"watched", watch->watched()},
                               {"injected", injected.toBool()},
                               {"arguments", QJsonArray::fromStringList(watch->arguments())}}));
}

// A missing picture whose error handler calls the bridge: the page's own
// handlers reach the watch, as an injected one would.
std::vector<std::string> probe(CVZChattingContent& panel)
{
    QWebView* view = logView(panel);
    if (logWatch(panel) == nullptr || view == nullptr)
        return error("no chat log");
    view->page()->mainFrame()->evaluateJavaScript(
        QString("(function(){var p=new Image();window.kwzkfProbe=p;"
                "p.onerror=function(){objectPreview.cancelFileTransmit(%1);};"
                "p.src='qrc:/kwzkf-probe-missing.png';})();")
            .arg(kChatLogProbeId));
    return ok();
}

// Where the log's last line header lies in the page: its sender and time
// boxes, whether the sender's name is cut (its text wider than its box) and
// how, and the page's width.
std::vector<std::string> lastHeader(CVZChattingContent& panel)
{
    QWebView* view = logView(panel);
    if (view == nullptr)
        return error("no chat log");
    const QString found =
        view->page()
            ->mainFrame()
            ->evaluateJavaScript(
                QStringLiteral("(function(){var s=document.querySelectorAll('.sender,.sender_me');"
                               "if(!s.length)return '';var e=s[s.length-1],t=e.nextElementSibling;"
                               "function box(n){var r=n.getBoundingClientRect();"
                               "return {left:r.left,right:r.right,top:r.top,bottom:r.bottom};}"
                               "var n=e.querySelector('.name')||e;"
                               "var o={sender:box(e),senderScroll:n.scrollWidth,senderClient:n.clientWidth,"
                               "overflow:getComputedStyle(n).textOverflow,width:document.body.clientWidth};"
                               "if(t){o.time=box(t);o.timeText=t.textContent;}return JSON.stringify(o);})()"))
            .toString();
    if (found.isEmpty())
        return error("no line header in the log");
    return ok(json(QJsonDocument::fromJson(found.toUtf8()).object()));
}

} // namespace vzapp::chatcommands

namespace vzapp {

bool chatWindowCommand(const std::vector<std::string>& w, CVZOnlineClerkClient& client,
                       std::vector<std::string>& out)
{
    using namespace chatcommands;
    const std::string& command = w[0];
    if (command.rfind("panel-", 0) != 0)
        return false;
    CVZChattingContent* panel = chatPanel(client);
    if (panel == nullptr) {
        out = error("no chat panel");
        return true;
    }
    logWatch(*panel);
    const QString argument = w.size() > 1 ? QString::fromStdString(w[1]) : QString();
    if (command == "panel-state") {
        out = ok(json(panelState(*panel, client)));
    } else if (command == "panel-log" || command == "panel-log-html") {
        QWebView* view = logView(*panel);
        if (view == nullptr)
            out = error("no chat log");
        else
            out = ok(encoded(command == "panel-log" ? view->page()->mainFrame()->toPlainText()
                                                    : view->page()->mainFrame()->toHtml()));
    } else if (command == "panel-type") {
        CVZRichEditWidget* input = panel->input();
        if (input == nullptr || !input->isEnabled()) {
            out = error(input == nullptr ? "no input" : "the input is disabled");
        } else {
            input->setFocus(Qt::OtherFocusReason);
            input->insertPlainText(argument);
            out = ok();
        }
    } else if (command == "panel-emotion") {
        out = pickEmotion(*panel, client, argument);
    } else if (command == "panel-picture") {
        out = putPicture(*panel, client, argument);
    } else if (command == "panel-font") {
        out = changeFont(*panel, w);
    } else if (command == "panel-send") {
        CVZPushButton* send = panel->buttonBox() != nullptr ? panel->buttonBox()->sendButton() : nullptr;
        if (send == nullptr || !send->isEnabled()) {
            out = error(send == nullptr ? "no send button" : "the send button is disabled");
        } else {
            CVZWidgetFinder::mouseClick(*send);
            out = ok();
        }
    } else if (command == "panel-pictures") {
        // Each picture of the log: its address and whether it loaded.
        QWebView* view = logView(*panel);
        if (view == nullptr) {
            out = error("no chat log");
        } else {
            const QVariant pictures = view->page()->mainFrame()->evaluateJavaScript(QStringLiteral(
                "JSON.stringify(Array.prototype.map.call(document.images,function(i){"
                "return {src:i.src,loaded:i.complete&&i.naturalWidth>0,width:i.naturalWidth};}))"));
            out = ok(encoded(pictures.toString()));
        }
    } else if (command == "panel-guard") {
        out = guard(*panel);
    } else if (command == "panel-probe") {
        out = probe(*panel);
    } else if (command == "panel-header") {
        out = lastHeader(*panel);
    } else {
        out = error("unknown command " + command);
    }
    return true;
}

} // namespace vzapp
