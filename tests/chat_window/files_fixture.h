#pragma once
// The chat panel with its log loaded and two conversations (the messages
// fixture), a signed-in user's folders under a private HOME (the
// received-files folder among them), a handler that also keeps what the
// panel's file calls carried, and transfers made the way the core makes
// them: a receiver whose start creates the file as the client's receivers do
// (never over an existing one), and a sender of a local path.

#include "messages_fixture.h"

#include "VZAppFolders.h"
#include "VZClerkFiles.h"
#include "VZFileReceiver.h"
#include "VZFileTransmiter.h"
#include "VZFreeFile.h"
#include "VZSkinnedMessageBox.h"
#include "private_home.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace filestest {

// The main-window handler of the chat tests, keeping the arguments of the
// file calls.
class CFilesHandler : public vztest::RecordingMainHandler
{
public:
    using RecordingMainHandler::RecordingMainHandler;

    struct SCall
    {
        SVZContactKey visitor;
        std::string path; // or the frequent file's name
        std::string fileName;
    };
    std::vector<SCall> sentFiles;
    std::vector<SCall> fileNotices;
    std::vector<SCall> accepted;
    int acceptAnswer = 0; // -1: the download could not start

    int sendFile(const TVZContactRefer& visitor, std::string path) override
    {
        sentFiles.push_back({visitor->key(), path, std::string()});
        return RecordingMainHandler::sendFile(visitor, path);
    }
    int sendFileNotice(const SVZContactKey& visitor, TVZFrequentFileRefer file) override
    {
        fileNotices.push_back({visitor, std::string(), file->fileName()});
        return RecordingMainHandler::sendFileNotice(visitor, file);
    }
    int acceptFile(SVZContactKey visitor, TVZFrequentFileRefer offer, std::string path) override
    {
        accepted.push_back({visitor, path, offer->fileName()});
        RecordingMainHandler::acceptFile(visitor, offer, path);
        return acceptAnswer;
    }
    // As the core answers: one download per offer. A test may make the
    // core answer that the download waits for a worker.
    std::vector<std::string> offerPaths;
    bool downloadsWait = false;
    int acceptOffer(TVZFileTransmiterRefer offer, std::string path) override
    {
        offerPaths.push_back(path);
        RecordingMainHandler::acceptOffer(offer, path);
        if (auto* clerkReceiver = dynamic_cast<CVZClerkFileReceiver*>(offer.get())) {
            if (clerkReceiver->isReceiving())
                return OfferAlreadyComing;
            if (!clerkReceiver->start(path))
                return OfferCannotWrite;
            return clerkReceiver->isWaitingForWorker() ? OfferWaiting : OfferArriving;
        }
        auto* receiver = dynamic_cast<CVZFileReceiver*>(offer.get());
        if (receiver == nullptr)
            return OfferCannotWrite;
        if (receiver->state() == CVZFileTransmiter::kReceiving)
            return OfferAlreadyComing;
        if (!receiver->start(path))
            return OfferCannotWrite;
        return downloadsWait ? OfferWaiting : OfferArriving;
    }
};

// An offer as the core hands it over: its name is the visitor's text as it
// came; start creates the target as the client's receivers do.
class CFilesTestReceiver : public CVZFileReceiver
{
public:
    std::string offeredName;
    bool refuseStart = false;
    // Runs inside start, once the download counts as begun: what the core
    // does when it fails at once (no worker could take it).
    std::function<void()> failAtOnce;
    std::vector<std::string> starts;

    std::string fileName() const override { return offeredName; }
    bool start(const std::string& path) override
    {
        starts.push_back(path);
        if (refuseStart)
            return false;
        SVZFreeFile created = createFreeFileAt(path);
        if (!created.file)
            return false;
        setPath(created.path);
        setState(kReceiving);
        if (failAtOnce)
            failAtOnce();
        return true;
    }
};

class FilesTest : public messagestest::MessagesLogTest
{
protected:
    static constexpr int kFilesShownId = 61;
    static constexpr int kFilesOtherId = 62;

    void SetUp() override
    {
        ASSERT_TRUE(home.enter());
        received = QString::fromStdString(receivedFilesFolder());
        ASSERT_TRUE(received.startsWith(home.path()));
        ASSERT_TRUE(QDir(received).exists());

        MessagesLogTest::SetUp();
        if (HasFatalFailure())
            return;
        files = new CFilesHandler(log);
        files->clerkId = kOwnClerkId;
        files->storedFont = handler->storedFont;
        window->setHandler(files); // the window owns it; the first one goes
        handler = files;
        openTwoConversations(kFilesShownId, "Tom", kFilesOtherId, "Ann");
    }
    void TearDown() override
    {
        MessagesLogTest::TearDown();
        home.leave();
    }

    TVZRefer<CFilesTestReceiver> offer(const std::string& name)
    {
        TVZRefer<CFilesTestReceiver> receiver;
        receiver->offeredName = name;
        receiver->setState(CVZFileTransmiter::kOfferReceived);
        return receiver;
    }
    static TVZFileTransmiterRefer sending(const std::string& path)
    {
        TVZFileTransmiterRefer sender;
        sender->setId(++s_nextSenderId);
        sender->setPath(path);
        sender->setState(CVZFileTransmiter::kOffered);
        return sender;
    }
    // Shows the transfer as the core does for the shown visitor; its element.
    int start(const TVZFileTransmiterRefer& transfer)
    {
        EXPECT_EQ(panel->onFileSendStart(TVZContactRefer(shown), transfer, QString()), 0);
        return panel->transferElements().value(transfer->id(), -1);
    }
    // The core's report of a finished transfer: a record of its own with the
    // id and state (and, for a receive, the path).
    bool finish(int id, int state, const std::string& path = std::string())
    {
        TVZFileTransmiterRefer report;
        report->setId(id);
        report->setState(state);
        report->setPath(path);
        panel->setFileTransmitState(report, state);
        return panel->onFileTransmitFinished(report, id);
    }

    // The entry of a transfer's line, by the log's element id.
    bool hasEntry(const QString& id) const
    {
        for (const messagestest::SLogEntry& e : entries()) {
            if (e.id == id)
                return true;
        }
        return false;
    }
    static QString offerEntryId(int element) { return QStringLiteral("file%1").arg(element); }
    // The time at the start of the file lines: the manual clock's, local.
    static QString lineTime()
    {
        return QDateTime::fromMSecsSinceEpoch(kChatFixtureUtcMs).toLocalTime().toString("hh:mm:ss");
    }
    // Answers the next file dialog with path; what it proposed is kept.
    void chooseNext(const QString& path)
    {
        boxes.answer([this, path](QDialog& box) {
            auto& dialog = dynamic_cast<QFileDialog&>(box);
            proposed = dialog.selectedFiles().value(0);
            proposedFolder = dialog.directory().absolutePath();
            dialogFilters = dialog.nameFilters();
            dialog.selectFile(path);
            return int(QDialog::Accepted);
        });
    }

    vztest::CPrivateUserHome home;
    QString received;               // ends with "/"
    CFilesHandler* files = nullptr; // owned by the window
    QString proposed;
    QString proposedFolder;
    QStringList dialogFilters;

private:
    static inline int s_nextSenderId = 7000;
};

} // namespace filestest
