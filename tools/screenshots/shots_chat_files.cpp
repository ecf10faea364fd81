// Shots of files in the chat panel: a visitor's file offers (one of them
// named with a right-to-left override, shown as it is saved) beside a file
// being sent, and the lines of finished transfers: a received file with the
// links that open it, a sent file, a frequent file sent and a refused offer.
#include "ScreenshotRegistry.h"

#include "VZAppFolders.h"
#include "VZChatWindowTitle.h"
#include "VZChatingLogWidget.h"
#include "VZChattingContent.h"
#include "VZFileReceiver.h"
#include "VZFileTransmiter.h"
#include "VZMessageWindow.h"

#include <QElapsedTimer>
#include <QTest>
#include <QWebFrame>
#include <QWebPage>
#include <QWebView>

#include <memory>

namespace {

constexpr int kShotFilesWidth = 560;
constexpr int kShotFilesHeight = 520;
constexpr int kShotFilesLoadMs = 60000;
// 2026-12-15 10:00:00 UTC: the same clock in every run.
constexpr std::int64_t kShotFilesUtcMs = 1797328800000;

// An offer as the core hands it over, named as the visitor named it.
class CShotFilesOffer : public CVZFileReceiver
{
public:
    std::string offeredName;
    std::string fileName() const override { return offeredName; }
};

TVZFileTransmiterRefer shotFilesOffer(const std::string& name)
{
    TVZRefer<CShotFilesOffer> offer;
    offer->offeredName = name;
    offer->setState(CVZFileTransmiter::kOfferReceived);
    return TVZFileTransmiterRefer(offer);
}

TVZFileTransmiterRefer shotFilesSender(int id, const std::string& path)
{
    TVZFileTransmiterRefer sender;
    sender->setId(id);
    sender->setPath(path);
    sender->setState(CVZFileTransmiter::kOffered);
    return sender;
}

// The tip icons come from the program's own artwork while a shot is built;
// the program folder the later shots use comes back afterwards.
struct SShotFilesArtwork
{
    SShotFilesArtwork() : earlier(programFolderOverride())
    {
        setProgramFolderOverride(KWZKF_ARTWORK_DIR "/program/");
    }
    ~SShotFilesArtwork() { setProgramFolderOverride(earlier); }
    const std::string earlier;
};

// The panel in a chat with its log page loaded; nullptr when the page did
// not load. Without a core the panel's current contact is nobody's, which
// is the contact the transfers are reported for here.
std::unique_ptr<CVZChattingContent> shotFilesPanel()
{
    std::unique_ptr<CVZChattingContent> panel(CVZChattingContent::create());
    panel->resize(kShotFilesWidth, kShotFilesHeight);
    TVZVisitorRefer visitor;
    visitor->setKey(CVZContact::KindVisitor, 88123);
    visitor->setName("上海-张先生");
    visitor->setState(2);
    visitor->setPageTitle("家用净水器 RO反渗透 五年滤芯 - 产品中心");
    visitor->setPageUrl("https://shop.example.com/products/water-purifier-ro.html");
    panel->title()->setVisitor(visitor);
    panel->setInputDisabled(false);
    QWebFrame* frame = panel->chatLog()->view()->page()->mainFrame();
    QElapsedTimer waited;
    waited.start();
    while (panel->chatLog()->templateHtml().isEmpty() ||
           frame->evaluateJavaScript(QStringLiteral("typeof InsertMsg")).toString() !=
               QLatin1String("function")) {
        if (waited.elapsed() > kShotFilesLoadMs)
            return nullptr;
        QTest::qWait(20);
    }
    return panel;
}

} // namespace

KWZKF_SCREENSHOT(chat_files_offer)
{
    vzplat::ManualTimerClock clock(kShotFilesUtcMs);
    SShotFilesArtwork artwork;
    auto panel = shotFilesPanel();
    if (!panel)
        return nullptr;
    panel->onFileSendStart(panel->currentContact(), shotFilesOffer("报价单 2026.xlsx"), QString());
    panel->onFileSendStart(panel->currentContact(), shotFilesOffer("发票\u202Egnp.exe"), QString());
    panel->onFileSendStart(panel->currentContact(), shotFilesSender(1, "/home/clerk/产品介绍.pdf"),
                           QString());
    return panel;
}

KWZKF_SCREENSHOT(chat_files_finished)
{
    vzplat::ManualTimerClock clock(kShotFilesUtcMs);
    SShotFilesArtwork artwork;
    auto panel = shotFilesPanel();
    if (!panel)
        return nullptr;
    const TVZFileTransmiterRefer received = shotFilesOffer("报价单 2026.xlsx");
    panel->onFileSendStart(panel->currentContact(), received, QString());
    received->setPath("/home/clerk/文档/ZJKF/clerk01/ReceivedFiles/报价单 2026.xlsx");
    panel->setFileTransmitState(received, CVZFileTransmiter::kReceived);
    panel->onFileTransmitFinished(received, received->id());

    const TVZFileTransmiterRefer sent = shotFilesSender(2, "/home/clerk/产品介绍.pdf");
    panel->onFileSendStart(panel->currentContact(), sent, QString());
    panel->setFileTransmitState(sent, CVZFileTransmiter::kSent);
    panel->onFileTransmitFinished(sent, sent->id());

    panel->onFileSent(QStringLiteral("安装说明书.pdf"));

    panel->onFileSendStart(panel->currentContact(), shotFilesOffer("setup.exe"), QString());
    panel->onRejectTransmit(panel->messageCounter());
    return panel;
}
