// The clerk's files in the chat panel: a local file chosen from the home
// folder (refused when empty or of 2 GB and more), a frequent file sent or
// downloaded, the progress line of a file being sent and the line of a
// finished send.
#include "files_fixture.h"

#include <QFileInfo>

#include <functional>

namespace {

using filestest::FilesTest;

constexpr qint64 kFilesTwoGigabytes = 2147483648;

class FilesSending : public FilesTest
{
protected:
    // A file of that size in the home folder (sparse: nothing is written).
    QString localFile(const QString& name, qint64 size)
    {
        const QString path = home.path() + "/" + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_TRUE(file.resize(size));
        return path;
    }
    static TVZFrequentFileRefer frequentFile(const std::string& name)
    {
        TVZFrequentFileRefer file;
        file->setId(12);
        file->setFileName(name);
        file->setFileUrl("https://files.example.com/12");
        return file;
    }
};

TEST_F(FilesSending, ALocalFileIsSentUnlessItIsEmptyOrOfTwoGigabytesAndMore)
{
    struct Case
    {
        const char* what;
        qint64 size;
        const char* refusal; // nullptr: sent
    };
    const Case cases[] = {
        {"one byte", 1, nullptr},
        {"the largest size sent", kFilesTwoGigabytes - 1, nullptr},
        {"empty", 0, "该文件大小为0字节,不能传输。"},
        {"2 GB", kFilesTwoGigabytes, "该文件大小超过2GB(包括2GB),不能传输。"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        files->sentFiles.clear();
        boxes.records.clear();
        const QString path = localFile(QStringLiteral("价格表 %1.bin").arg(++n), c.size);
        chooseNext(path);
        panel->onSendLocalFileEvent();
        ASSERT_GE(boxes.records.size(), 1u);
        EXPECT_EQ(boxes.records[0].title, "请选择要发送文件");
        EXPECT_EQ(proposedFolder, home.path());
        EXPECT_EQ(dialogFilters, QStringList{"文件(*.*)"});
        if (c.refusal == nullptr) {
            EXPECT_EQ(boxes.records.size(), 1u);
            ASSERT_EQ(files->sentFiles.size(), 1u);
            EXPECT_EQ(files->sentFiles[0].visitor, visitorKey(kFilesShownId));
            EXPECT_EQ(files->sentFiles[0].path, QFile::encodeName(path).toStdString());
        } else {
            ASSERT_EQ(boxes.records.size(), 2u);
            EXPECT_TRUE(boxes.records[1].texts.join('|').contains("提示信息"))
                << boxes.records[1].texts.join('|').toStdString();
            EXPECT_TRUE(boxes.records[1].texts.contains(QString::fromUtf8(c.refusal)));
            EXPECT_TRUE(files->sentFiles.empty());
        }
    }
}

TEST_F(FilesSending, EveryFileDialogOfThePanelStartsInTheHomeFolder)
{
    struct Case
    {
        const char* what;
        std::function<void()> open;
    };
    const Case cases[] = {
        {"a local file to send", [this] { panel->onSendLocalFileEvent(); }},
        {"a picture to send", [this] { panel->onSendPictureEvent(); }},
        {"where a frequent file goes", [this] { panel->onFrequentFileDownClick(frequentFile("a.pdf")); }},
        {"where an offered file goes",
         [this] { panel->onFileSaveAsTransmit(start(TVZFileTransmiterRefer(offer("b.pdf")))); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString folder;
        boxes.answer([&folder](QDialog& box) {
            folder = dynamic_cast<QFileDialog&>(box).directory().absolutePath();
            return int(QDialog::Rejected);
        });
        c.open();
        EXPECT_EQ(folder.toStdString(), home.path().toStdString());
    }
}

TEST_F(FilesSending, NoFileChosenSendsNothing)
{
    boxes.answer(int(QDialog::Rejected));
    panel->onSendLocalFileEvent();
    EXPECT_EQ(boxes.records.size(), 1u);
    EXPECT_TRUE(files->sentFiles.empty());
}

TEST_F(FilesSending, TheTitlesLocalFileChoiceOpensTheChooser)
{
    boxes.answer(int(QDialog::Rejected));
    emit panel->title()->sendLocalFileClicked();
    ASSERT_EQ(boxes.records.size(), 1u);
    EXPECT_EQ(boxes.records[0].title, "请选择要发送文件");
}

TEST_F(FilesSending, AFileBeingSentShowsItsProgressThenOnlyTheSentLine)
{
    const TVZFileTransmiterRefer sender =
        sending(QFile::encodeName(home.path() + "/<i>方案&amp;.pdf").toStdString());
    const int element = start(sender);
    const messagestest::SLogEntry progress = lastEntry();
    EXPECT_EQ(progress.id, offerEntryId(element));
    EXPECT_EQ(progress.text, "正在发送<i>方案&amp;.pdf文件中...");
    const std::size_t before = entries().size();

    EXPECT_TRUE(finish(sender->id(), CVZFileTransmiter::kSent));
    EXPECT_FALSE(hasEntry(offerEntryId(element)));
    EXPECT_EQ(entries().size(), before);
    EXPECT_EQ(lastEntry().text, lineTime() + " 您已成功发送\"<i>方案&amp;.pdf\"文件.");
    EXPECT_TRUE(panel->transfers().isEmpty());
}

TEST_F(FilesSending, AFailedSendKeepsItsProgressLineBesideTheCoresFailureLine)
{
    // What the core does when an upload fails, through the main window.
    const TVZFileTransmiterRefer sender = sending("/tmp/a.txt");
    ASSERT_EQ(window->onFileSendStart(TVZContactRefer(shown), sender, std::string()), 0);
    const int element = panel->transferElements().value(sender->id(), -1);
    TVZFileTransmiterRefer report;
    report->setId(sender->id());
    window->showTipInfo(2, handler->serverNow, "抱歉，文件发送失败(6)。", "end");
    window->setFileTransmitState(report, CVZFileTransmiter::kEnded);
    window->onFileSendDone(sender->id());
    EXPECT_TRUE(hasEntry(offerEntryId(element)));
    EXPECT_TRUE(lastEntry().text.contains("抱歉，文件发送失败(6)。")) << lastEntry().text.toStdString();
    EXPECT_EQ(sender->state(), CVZFileTransmiter::kEnded);
}

TEST_F(FilesSending, ATransferEndedOtherwiseLosesItsLineWithoutAWord)
{
    const TVZFileTransmiterRefer sender = sending("/tmp/a.txt");
    const int element = start(sender);
    const std::size_t before = entries().size();
    EXPECT_TRUE(finish(sender->id(), CVZFileTransmiter::kEnded));
    EXPECT_FALSE(hasEntry(offerEntryId(element)));
    EXPECT_EQ(entries().size(), before - 1);
    EXPECT_TRUE(panel->transfers().isEmpty());
    EXPECT_FALSE(finish(4242, CVZFileTransmiter::kSent));
}

TEST_F(FilesSending, AStateForAnUnknownTransferChangesNothing)
{
    const TVZFileTransmiterRefer sender = sending("/tmp/a.txt");
    start(sender);
    TVZFileTransmiterRefer stranger;
    stranger->setId(sender->id() + 100);
    EXPECT_EQ(panel->setFileTransmitState(stranger, CVZFileTransmiter::kSent), 0);
    EXPECT_EQ(sender->state(), CVZFileTransmiter::kOffered);
    TVZFileTransmiterRefer same;
    same->setId(sender->id());
    EXPECT_EQ(panel->setFileTransmitState(same, CVZFileTransmiter::kEnded), 0);
    EXPECT_EQ(sender->state(), CVZFileTransmiter::kEnded);
}

TEST_F(FilesSending, AFrequentFileGoesToTheShownVisitorAndItsSentLineFollows)
{
    panel->onFrequentFileClick(frequentFile("<b>产品手册</b>.pdf"));
    ASSERT_EQ(files->fileNotices.size(), 1u);
    EXPECT_EQ(files->fileNotices[0].visitor, visitorKey(kFilesShownId));
    EXPECT_EQ(files->fileNotices[0].fileName, "<b>产品手册</b>.pdf");
    EXPECT_EQ(panel->onFileSent(QStringLiteral("<b>产品手册</b>.pdf")), 0);
    EXPECT_EQ(lastEntry().text, lineTime() + " 您已成功发送\"<b>产品手册</b>.pdf\"文件.");
}

TEST_F(FilesSending, AFrequentFileIsDownloadedWhereTheClerkChose)
{
    const QString target = home.path() + "/Downloads/手册.pdf";
    chooseNext(target);
    panel->onFrequentFileDownClick(frequentFile("../手册.pdf"));
    ASSERT_EQ(boxes.records.size(), 1u);
    EXPECT_EQ(boxes.records[0].title, "文件另存为");
    EXPECT_EQ(proposed, home.path() + "/手册.pdf");
    EXPECT_EQ(dialogFilters.size(), 4);
    ASSERT_EQ(files->accepted.size(), 1u);
    EXPECT_EQ(files->accepted[0].visitor, visitorKey(kFilesShownId));
    EXPECT_EQ(files->accepted[0].path, target.toStdString());
    EXPECT_EQ(files->accepted[0].fileName, "../手册.pdf");

    EXPECT_EQ(boxes.records.size(), 1u) << "a download that starts has no box";

    boxes.answer(int(QDialog::Rejected));
    panel->onFrequentFileDownClick(frequentFile("x.pdf"));
    EXPECT_EQ(files->accepted.size(), 1u);
}

TEST_F(FilesSending, AFrequentFileThatCannotBeDownloadedThereIsToldOf)
{
    files->acceptAnswer = -1;
    chooseNext(home.path() + "/no/such/folder/手册.pdf");
    panel->onFrequentFileDownClick(frequentFile("手册.pdf"));
    ASSERT_EQ(files->accepted.size(), 1u);
    ASSERT_EQ(boxes.records.size(), 2u);
    EXPECT_TRUE(boxes.records[1].texts.join('|').contains("该文件无法写入,请选择另外一个文件名!"))
        << boxes.records[1].texts.join('|').toStdString();
}

} // namespace
