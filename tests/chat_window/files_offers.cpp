// A visitor's file offer in the chat panel: its line with the three links,
// accepting into the received-files folder under a safe name that never
// replaces a file, saving where the clerk chose, refusing, the write-error
// box, and the received line with the links that open the file.
#include "files_fixture.h"

#include "VZClerkFiles.h"
#include "VZReceivedFileName.h"
#include "vztest_hostile_visitors.h"
#include "vztest_http.h"

#include <QDir>
#include <QFileInfo>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using filestest::CFilesTestReceiver;
using filestest::FilesTest;

class FilesOffers : public FilesTest
{
protected:
    void SetUp() override
    {
        FilesTest::SetUp();
        if (HasFatalFailure())
            return;
        // The visitor's earlier file of the same name stays as it was.
        QFile earlier(received + "报价单.xlsx");
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier");
    }

    // The text of the transfer line with that element number; "" when none.
    QString lineText(int element) const
    {
        for (const messagestest::SLogEntry& e : entries()) {
            if (e.id == offerEntryId(element))
                return e.text;
        }
        return QString();
    }
    static QByteArray contents(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_F(FilesOffers, OfferShowsTheNameAsTextWithItsThreeLinks)
{
    const TVZRefer<CFilesTestReceiver> receiver = offer("<img src=x onerror=vzSentinel.trip()>报价单.xlsx");
    const int element = start(TVZFileTransmiterRefer(receiver));
    ASSERT_GT(element, 0);
    EXPECT_EQ(panel->messageCounter(), element);
    const messagestest::SLogEntry line = lastEntry();
    EXPECT_EQ(line.id, offerEntryId(element));
    EXPECT_TRUE(line.text.contains("<img src=x onerror=vzSentinel.trip()>报价单.xlsx"))
        << line.text.toStdString();
    for (const char* link : {"接收", "另存为", "取消"})
        EXPECT_TRUE(line.text.contains(QString::fromUtf8(link))) << link;
    ASSERT_TRUE(settle());
    EXPECT_EQ(sentinel.trips, 0);
}

TEST_F(FilesOffers, TransfersOfAVisitorWhoIsNotShownGetNoLine)
{
    const std::size_t before = entries().size();
    const int counter = panel->messageCounter();
    EXPECT_EQ(
        panel->onFileSendStart(TVZContactRefer(other), TVZFileTransmiterRefer(offer("a.txt")), QString()),
        -1);
    EXPECT_EQ(panel->onFileSendStart(TVZContactRefer(other), sending("/tmp/b.txt"), QString()), -1);
    EXPECT_EQ(entries().size(), before);
    EXPECT_EQ(panel->messageCounter(), counter);
    EXPECT_TRUE(panel->transfers().isEmpty());
}

TEST_F(FilesOffers, AcceptedFilesGoIntoTheReceivedFolderUnderASafeNameThatReplacesNothing)
{
    struct Case
    {
        const char* what;
        std::string offered;
        QString asked; // the path's name the receiver is started with
        QString saved; // what it created
    };
    const QString shortened =
        QString(vzreceivedfile::kNameMaxBytes - vzreceivedfile::kNumberingBytes - 3, 'n') + ".gz";
    const QString fallback = QString::fromUtf8(vzreceivedfile::kDefaultName);
    const Case cases[] = {
        {"a name already there gets a number", "报价单.xlsx", "报价单.xlsx", "报价单 (1).xlsx"},
        {"the same name again gets the next", "报价单.xlsx", "报价单.xlsx", "报价单 (2).xlsx"},
        {"a path is cut to its name", "../../../.bashrc", ".bashrc", ".bashrc"},
        {"a Windows path likewise", "..\\..\\start.bat", "start.bat", "start.bat"},
        {"a right-to-left override is dropped", "\u202Egnp.exe", "gnp.exe", "gnp.exe"},
        {"nothing usable gets the default", "..", fallback, fallback},
        {"a name too long is shortened with its extension", std::string(400, 'n') + ".tar.gz", shortened,
         shortened},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TVZRefer<CFilesTestReceiver> receiver = offer(c.offered);
        const int element = start(TVZFileTransmiterRefer(receiver));
        js(QStringLiteral("objectPreview.receiveFile(%1)").arg(element));
        ASSERT_EQ(receiver->starts.size(), 1u);
        EXPECT_EQ(receiver->starts[0], (received + c.asked).toStdString());
        EXPECT_EQ(receiver->path(), (received + c.saved).toStdString());
        EXPECT_TRUE(QFileInfo::exists(received + c.saved));
        // The offer stays until the transfer is done.
        EXPECT_TRUE(hasEntry(offerEntryId(element)));
    }
    EXPECT_EQ(contents(received + "报价单.xlsx"), "earlier");
    EXPECT_TRUE(boxes.records.empty());
}

TEST_F(FilesOffers, HostileNamesAreSavedInsideTheReceivedFolder)
{
    for (const vztest::SHostileText& hostile : vztest::hostileTexts()) {
        SCOPED_TRACE(hostile.what);
        const TVZRefer<CFilesTestReceiver> receiver = offer(hostile.text);
        panel->onAcceptFileTransmit(start(TVZFileTransmiterRefer(receiver)));
        const QFileInfo saved(QString::fromStdString(receiver->path()));
        ASSERT_TRUE(saved.exists());
        EXPECT_EQ(saved.absolutePath() + "/", received);
        EXPECT_LE(saved.fileName().toUtf8().size(), vzreceivedfile::kNameMaxBytes);
        for (const QChar c : saved.fileName()) {
            EXPECT_NE(c.category(), QChar::Other_Control);
            EXPECT_FALSE(c.unicode() >= 0x202A && c.unicode() <= 0x202E);
            EXPECT_FALSE(c.unicode() >= 0x2066 && c.unicode() <= 0x2069);
        }
    }
    ASSERT_TRUE(settle());
    EXPECT_EQ(sentinel.trips, 0);
}

TEST_F(FilesOffers, AReceivedFileShowsItsLineAndTheLinksThatOpenIt)
{
    const TVZRefer<CFilesTestReceiver> receiver = offer("报价单.xlsx");
    const int element = start(TVZFileTransmiterRefer(receiver));
    panel->onAcceptFileTransmit(element);
    const QString path = received + "报价单 (1).xlsx";
    ASSERT_EQ(QString::fromStdString(receiver->path()), path);

    EXPECT_TRUE(finish(receiver->id(), CVZFileTransmiter::kReceived, receiver->path()));
    EXPECT_FALSE(hasEntry(offerEntryId(element)));
    EXPECT_TRUE(panel->transfers().isEmpty());
    EXPECT_TRUE(panel->transferElements().isEmpty());
    const std::vector<messagestest::SLogEntry> all = entries();
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all[all.size() - 2].text, lineTime() + " 您已成功接收\"报价单 (1).xlsx\"文件.");
    const messagestest::SLogEntry links = all.back();
    EXPECT_EQ(links.id, QString::number(panel->messageCounter()));
    EXPECT_TRUE(links.text.contains("打开文件")) << links.text.toStdString();
    EXPECT_TRUE(links.text.contains("打开文件夹")) << links.text.toStdString();

    js(QStringLiteral("opencurrentfile(document.getElementById('%1').querySelector('label'))").arg(links.id));
    js(QStringLiteral("opencurrentfolder(document.getElementById('%1').querySelectorAll('label')[1])")
           .arg(links.id));
    ASSERT_EQ(shell.calls.size(), 2u);
    EXPECT_EQ(shell.calls[0].what, "openFile");
    EXPECT_EQ(shell.calls[0].target, path);
    EXPECT_EQ(shell.calls[1].what, "showInFolder");
    EXPECT_EQ(shell.calls[1].target, path);
    // Done: the report comes once.
    EXPECT_FALSE(finish(receiver->id(), CVZFileTransmiter::kReceived, receiver->path()));
}

TEST_F(FilesOffers, AFileThatCannotBeWrittenKeepsTheOfferAndSaveAsPutsItWhereTheClerkChose)
{
    const TVZRefer<CFilesTestReceiver> receiver = offer("../合同.docx");
    receiver->refuseStart = true;
    const int element = start(TVZFileTransmiterRefer(receiver));
    panel->onAcceptFileTransmit(element);
    ASSERT_EQ(boxes.records.size(), 1u);
    EXPECT_TRUE(boxes.records[0].texts.join('|').contains("文件写入错误"))
        << boxes.records[0].texts.join('|').toStdString();
    EXPECT_TRUE(boxes.records[0].texts.contains("该文件无法写入,请选择另外一个文件名!"));
    EXPECT_TRUE(hasEntry(offerEntryId(element)));
    EXPECT_EQ(panel->transfers().size(), 1);

    receiver->refuseStart = false;
    const QString chosenFolder = home.path() + "/Desktop";
    ASSERT_TRUE(QDir().mkpath(chosenFolder));
    QFile taken(chosenFolder + "/合同 final.docx");
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();
    chooseNext(chosenFolder + "/合同 final.docx");
    js(QStringLiteral("objectPreview.saveFileAs(%1)").arg(element));
    ASSERT_EQ(boxes.records.size(), 2u);
    EXPECT_EQ(boxes.records[1].title, "文件另存为");
    EXPECT_EQ(proposedFolder, home.path());
    EXPECT_EQ(proposed, home.path() + "/合同.docx");
    EXPECT_EQ(dialogFilters,
              (QStringList{"全部文件(*.*)", "文档文件(*.doc *.docx *.ppt *.pptx *.xls *.xlsx *.odf)",
                           "图像文件(*.png *.jpg *.jpeg *.gif *.bmp *.tiff *.psd)",
                           "压缩文件(*.zip *.rar *.7z *.gz *.bz2 *.tgz)"}));
    ASSERT_EQ(receiver->starts.size(), 2u);
    EXPECT_EQ(receiver->starts[1], (chosenFolder + "/合同 final.docx").toStdString());
    EXPECT_EQ(receiver->path(), (chosenFolder + "/合同 final (1).docx").toStdString());

    EXPECT_TRUE(finish(receiver->id(), CVZFileTransmiter::kReceived));
    EXPECT_EQ(entries()[entries().size() - 2].text, lineTime() + " 您已成功接收\"合同 final (1).docx\"文件.");
}

TEST_F(FilesOffers, AFailedReceiveKeepsTheOfferSoTheClerkCanTakeItAgain)
{
    const TVZRefer<CFilesTestReceiver> receiver = offer("a.txt");
    const int element = start(TVZFileTransmiterRefer(receiver));
    panel->onAcceptFileTransmit(element);
    // What the core does when the download fails, through the main window:
    // the tip, and the offer open again.
    window->showTipInfo(2, handler->serverNow, "抱歉，文件接收失败(5)。", "end");
    EXPECT_TRUE(lastEntry().text.contains("抱歉，文件接收失败(5)。")) << lastEntry().text.toStdString();
    TVZFileTransmiterRefer report;
    report->setId(receiver->id());
    window->setFileTransmitState(report, CVZFileTransmiter::kOfferReceived);
    EXPECT_TRUE(hasEntry(offerEntryId(element)));
    EXPECT_GE(js(QStringLiteral("document.getElementById('%1').innerHTML.indexOf('saveFileAs')")
                     .arg(offerEntryId(element)))
                  .toInt(),
              0);
    panel->onAcceptFileTransmit(element);
    ASSERT_EQ(receiver->starts.size(), 2u);
    EXPECT_EQ(receiver->path(), (received + "a (1).txt").toStdString());
}

// A download that fails before start returns (no worker could take it) has
// been told and opened its offer again by then: the line keeps its three
// links and never says that the file arrives.
TEST_F(FilesOffers, ADownloadThatFailsAtOnceLeavesTheOfferOpen)
{
    const TVZRefer<CFilesTestReceiver> receiver = offer("at-once.bin");
    const int element = start(TVZFileTransmiterRefer(receiver));
    receiver->failAtOnce = [&]() {
        TVZFileTransmiterRefer report;
        report->setId(receiver->id());
        window->setFileTransmitState(report, CVZFileTransmiter::kOfferReceived);
    };
    panel->onAcceptFileTransmit(element);
    ASSERT_EQ(receiver->starts.size(), 1u);
    EXPECT_FALSE(lineText(element).contains("正在接收")) << lineText(element).toStdString();
    EXPECT_EQ(js(QStringLiteral("document.getElementById('%1').querySelectorAll('label').length")
                     .arg(offerEntryId(element)))
                  .toInt(),
              3);

    receiver->failAtOnce = nullptr;
    panel->onAcceptFileTransmit(element);
    ASSERT_EQ(receiver->starts.size(), 2u);
    EXPECT_TRUE(lineText(element).contains("正在接收")) << lineText(element).toStdString();
}

// While the file arrives its line says so and keeps 取消 alone; 接收 and
// 另存为 pressed again (a page of the log saved before, a script) start
// nothing and ask nothing; 取消 still refuses the file.
TEST_F(FilesOffers, AnAcceptedOfferSaysItArrivesAndFurtherPressesStartNothing)
{
    const TVZRefer<CFilesTestReceiver> receiver = offer("twice.bin");
    const int element = start(TVZFileTransmiterRefer(receiver));
    js(QStringLiteral("objectPreview.receiveFile(%1)").arg(element));
    ASSERT_EQ(receiver->starts.size(), 1u);
    const QString arriving = lineText(element);
    EXPECT_TRUE(arriving.contains("正在接收")) << arriving.toStdString();
    EXPECT_TRUE(arriving.contains("twice.bin"));
    EXPECT_TRUE(arriving.contains("取消"));
    // 取消 is the one link left.
    const QString line = QStringLiteral("document.getElementById('%1')").arg(offerEntryId(element));
    EXPECT_EQ(js(line + ".querySelectorAll('label').length").toInt(), 1);
    EXPECT_EQ(js(line + ".innerHTML.indexOf('receiveFile')").toInt(), -1);
    EXPECT_EQ(js(line + ".innerHTML.indexOf('saveFileAs')").toInt(), -1);

    for (int press = 0; press < 2; ++press) {
        js(QStringLiteral("objectPreview.receiveFile(%1)").arg(element));
        js(QStringLiteral("objectPreview.saveFileAs(%1)").arg(element));
    }
    EXPECT_EQ(receiver->starts.size(), 1u);
    EXPECT_EQ(files->offerPaths.size(), 3u) << "接收 goes to the core, which starts nothing more";
    EXPECT_TRUE(boxes.records.empty()) << "no save dialog, no error box";
    EXPECT_EQ(QDir(received).entryList(QStringList{"twice*"}, QDir::Files), QStringList{"twice.bin"});

    js(line + ".querySelector('label').onclick()");
    EXPECT_FALSE(hasEntry(offerEntryId(element)));
    EXPECT_EQ(lastEntry().text, lineTime() + " 您已拒绝\"twice.bin\"文件传输请求.");
    EXPECT_TRUE(panel->transfers().isEmpty());
}

// A download that waits for a file worker: its line says it waits until the
// core reports that it began, then that it arrives; a failed one shows the
// offer with its three links again. A chat not shown gets the change when
// it is shown again.
TEST_F(FilesOffers, AnOfferWaitingForAWorkerSaysSoUntilItsDownloadBegins)
{
    files->downloadsWait = true;
    const TVZRefer<CFilesTestReceiver> receiver = offer("queued.bin");
    const int element = start(TVZFileTransmiterRefer(receiver));
    panel->onAcceptFileTransmit(element);
    EXPECT_TRUE(lineText(element).contains("等待接收")) << lineText(element).toStdString();
    EXPECT_FALSE(lineText(element).contains("正在接收"));

    TVZFileTransmiterRefer report;
    report->setId(receiver->id());
    // Begun while another chat is shown: the line changes in its own page.
    ASSERT_EQ(panel->switchChatVisitor(visitorKey(kFilesOtherId)), 0);
    ASSERT_TRUE(logReady());
    window->setFileTransmitState(report, CVZFileTransmiter::kReceiving);
    EXPECT_FALSE(hasEntry(offerEntryId(element)));
    ASSERT_EQ(panel->switchChatVisitor(visitorKey(kFilesShownId)), 0);
    ASSERT_TRUE(logReady());
    EXPECT_TRUE(lineText(element).contains("正在接收")) << lineText(element).toStdString();
    EXPECT_FALSE(lineText(element).contains("等待接收"));

    window->setFileTransmitState(report, CVZFileTransmiter::kOfferReceived);
    EXPECT_EQ(js(QStringLiteral("document.getElementById('%1').querySelectorAll('label').length")
                     .arg(offerEntryId(element)))
                  .toInt(),
              3);
    EXPECT_TRUE(lineText(element).contains("文件请求")) << lineText(element).toStdString();
    EXPECT_FALSE(lineText(element).contains("正在接收"));
}

TEST_F(FilesOffers, SaveAsThatIsCancelledStartsNothing)
{
    const TVZRefer<CFilesTestReceiver> receiver = offer("a.txt");
    const int element = start(TVZFileTransmiterRefer(receiver));
    boxes.answer(int(QDialog::Rejected));
    panel->onFileSaveAsTransmit(element);
    EXPECT_TRUE(receiver->starts.empty());
    EXPECT_TRUE(hasEntry(offerEntryId(element)));
}

TEST_F(FilesOffers, ARefusedOfferLeavesOnlyTheRefusalLine)
{
    const TVZRefer<CFilesTestReceiver> receiver = offer("\u202Egnp.exe");
    const int element = start(TVZFileTransmiterRefer(receiver));
    js(QStringLiteral("objectPreview.cancelFileTransmit(%1)").arg(element));
    EXPECT_FALSE(hasEntry(offerEntryId(element)));
    EXPECT_EQ(lastEntry().text, lineTime() + " 您已拒绝\"gnp.exe\"文件传输请求.");
    EXPECT_TRUE(receiver->starts.empty());
    EXPECT_TRUE(panel->transfers().isEmpty());
    EXPECT_TRUE(panel->transferElements().isEmpty());
    // Its links now lead nowhere.
    const std::size_t before = entries().size();
    panel->onAcceptFileTransmit(element);
    panel->onRejectTransmit(element);
    EXPECT_TRUE(receiver->starts.empty());
    EXPECT_EQ(entries().size(), before);
}

// 取消 on an offer whose download already runs: besides the refusal line,
// the receiver is refused, which stops the download and removes its file at
// once, so the received files keep nothing the clerk refused.
TEST_F(FilesOffers, RefusingAnOfferWhoseDownloadRunsLeavesNoFile)
{
    // A web server that takes the connection and never answers.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof addr;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &length), 0);

    CVZClerkFileHandler fileHandler;
    TVZRefer<CVZClerkFileReceiver> receiver;
    receiver->setId(4711);
    receiver->setFileName("合同.pdf");
    receiver->setDownloadAddress("http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/files/a.pdf");
    receiver->setFileHandler(&fileHandler);
    receiver->setState(CVZFileTransmiter::kOfferReceived);
    const int element = start(TVZFileTransmiterRefer(receiver));
    panel->onAcceptFileTransmit(element);
    ASSERT_EQ(receiver->state(), CVZFileTransmiter::kReceiving);
    // The bytes go to a part file beside the name until the file is whole.
    const QString part = QString::fromStdString(receiver->path());
    ASSERT_TRUE(part.startsWith(received + "合同.pdf.")) << part.toStdString();
    ASSERT_TRUE(QFileInfo::exists(part));

    js(QStringLiteral("objectPreview.cancelFileTransmit(%1)").arg(element));
    EXPECT_EQ(lastEntry().text, lineTime() + " 您已拒绝\"合同.pdf\"文件传输请求.");
    EXPECT_EQ(receiver->state(), CVZFileTransmiter::kEnded);
    EXPECT_FALSE(QFileInfo::exists(part));
    EXPECT_TRUE(QDir(received).entryList({"合同*"}, QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_TRUE(vztest::httpPoolSettled()) << "the stop ends the download that was never answered";
    ::close(listener);
}

} // namespace

namespace {

using filestest::CFilesTestReceiver;
using filestest::FilesTest;

class FilesAway : public FilesTest
{
protected:
    bool logHas(const QString& text) const
    {
        for (const messagestest::SLogEntry& e : entries()) {
            if (e.text.contains(text))
                return true;
        }
        return false;
    }
};

TEST_F(FilesAway, ATransferThatEndsWhileAnotherChatIsShownEndsInItsOwnChat)
{
    const TVZRefer<CFilesTestReceiver> receiver = offer("报价单.xlsx");
    const int element = start(TVZFileTransmiterRefer(receiver));
    panel->onAcceptFileTransmit(element);
    const TVZFileTransmiterRefer sender = sending("/tmp/方案.pdf");
    const int progress = start(sender);

    ASSERT_EQ(panel->switchChatVisitor(visitorKey(kFilesOtherId)), 0);
    ASSERT_TRUE(logReady());
    EXPECT_TRUE(finish(receiver->id(), CVZFileTransmiter::kReceived, receiver->path()));
    EXPECT_TRUE(finish(sender->id(), CVZFileTransmiter::kSent));
    EXPECT_FALSE(logHas("您已成功接收"));
    EXPECT_FALSE(logHas("您已成功发送"));
    EXPECT_EQ(panel->transfers().size(), 2);

    ASSERT_EQ(panel->switchChatVisitor(visitorKey(kFilesShownId)), 0);
    ASSERT_TRUE(logReady());
    EXPECT_FALSE(hasEntry(offerEntryId(element)));
    EXPECT_FALSE(hasEntry(offerEntryId(progress)));
    EXPECT_TRUE(logHas(" 您已成功接收\"报价单.xlsx\"文件."));
    EXPECT_TRUE(logHas(" 您已成功发送\"方案.pdf\"文件."));
    // In the order the transfers' lines stood: the links follow the received line.
    const std::vector<messagestest::SLogEntry> all = entries();
    ASSERT_GE(all.size(), 3u);
    EXPECT_TRUE(all[all.size() - 3].text.contains("您已成功接收"));
    EXPECT_TRUE(all[all.size() - 2].text.contains("打开文件夹"));
    EXPECT_TRUE(all[all.size() - 1].text.contains("您已成功发送"));
    EXPECT_TRUE(panel->chatLog()->isRecordedFile(QString::fromStdString(receiver->path())));
    EXPECT_TRUE(panel->transfers().isEmpty());
    EXPECT_TRUE(panel->transferElements().isEmpty());
}

TEST_F(FilesAway, AClosedChatForgetsItsTransfers)
{
    const TVZRefer<CFilesTestReceiver> receiver = offer("a.txt");
    const int element = start(TVZFileTransmiterRefer(receiver));
    const TVZFileTransmiterRefer sender = sending("/tmp/b.txt");
    start(sender);
    ASSERT_EQ(panel->closeChat(visitorKey(kFilesShownId)), 0);
    EXPECT_TRUE(panel->transfers().isEmpty());
    EXPECT_TRUE(panel->transferElements().isEmpty());
    EXPECT_FALSE(finish(sender->id(), CVZFileTransmiter::kSent));
    panel->onAcceptFileTransmit(element);
    EXPECT_TRUE(receiver->starts.empty());
}

} // namespace
