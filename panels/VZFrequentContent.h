#pragma once
// The column of tabs beside the chat panel in the work area: "常用语" (the
// frequent-sentences panel), "常用文件" (the frequent-files panel), "访客轨迹"
// (the visitor's access track) and, only while the chat panel's history tool
// is on, "聊天记录" (the chat-history page) as the last tab. It hands the
// shown chat's visitor to the three panels, the core's sentence callbacks to
// the sentences panel, and re-emits the panels' choices, which the work area
// connects to the chat panel. It decides nothing itself: an operation whose
// panel is missing does nothing and answers the value of a missing panel.
//
// Made once with the work area through its panel factory and owned by the
// work area's splitter. The pages belong to the tab widget; a removed history
// tab keeps its page for the next time. The main window's handler is reached
// through the work area and not owned. GUI thread only.

#include "VZDialogInterfaces.h"
#include "VZFrequentPanel.h"

#include <QString>
#include <QWidget>

#include <cstdint>

class CVZAccessTrackListView;
class CVZChattingHistoryWidget;
class CVZFrequentFileWidget;
class CVZPlatformContent;
class CVZTabPageWidget;
class IVZOnlineClerkMainDialogHandler;

class CVZFrequentContent : public QWidget, public IVZFrequentPanel
{
    Q_OBJECT

public:
    // The tabs, in their order.
    enum EVZTab
    {
        TabSentences = 0,
        TabFiles = 1,
        TabAccessTrack = 2,
        TabHistory = 3,
    };

    explicit CVZFrequentContent(QWidget* parent = nullptr);
    ~CVZFrequentContent() override;

    static CVZFrequentContent* create(QWidget* parent) { return new CVZFrequentContent(parent); }

    CVZAccessTrackListView* accessTrackView() const { return m_accessTrack; }
    CVZChattingHistoryWidget* historyPage() const { return m_history; }
    CVZFrequentFileWidget* filesPanel() const { return m_files; }
    CVZTabPageWidget* tabWidget() const { return m_tabs; }
    // The main window's handler through the work area; null without one.
    IVZOnlineClerkMainDialogHandler* handler() const;

    // A visitor's contact: its web site's public sentences, files or visited
    // pages are shown. -1 for a contact that is not a visitor (nothing
    // changes), else the panel's result.
    int setSentenceVisitor(TVZContactRefer contact);
    int setFileVisitor(TVZContactRefer contact);
    int setTrackVisitor(TVZContactRefer contact);
    // The chat closed: the access track, the files and the public sentences
    // go; the clerk's own sentences stay.
    void clearAll();
    int setCurrentTab(int index) override;
    void setFileListDisabled(bool disabled);

    // The core's sentence callbacks, decoded from UTF-8 by the main window.
    int reloadSentences();
    int onFrequentSentencesLoaded(int32_t websiteId) override;
    int onPublicSentenceError(int32_t websiteId, int32_t errorCode) override;
    void onFrequentSentenceError(int32_t operation, int32_t errorCode, const QString& message) override;
    void onFrequentSentenceAdded(int32_t groupId, int32_t sentenceId, const QString& title,
                                 const QString& content) override;
    void onFrequentSentenceModified(int32_t groupId, int32_t sentenceId, const QString& title,
                                    const QString& content) override;
    void onFrequentSentenceDeleted(int32_t groupId, int32_t sentenceId) override;
    void onFrequentSentenceGroupAdded(int32_t groupId, const QString& name) override;
    void onFrequentSentenceGroupModified(int32_t groupId, const QString& name) override;
    void onFrequentSentenceGroupDeleted(int32_t groupId) override;
    // Asks once whether the sentences kept on this computer go to the
    // service, and has the sentences panel upload them when the clerk agrees.
    void askSynchronizeSentences() override;

    // The work area's view of the panel.
    QWidget* widget() override { return this; }
    void setWorkArea(CVZPlatformContent* workArea) override { m_workArea = workArea; }
    int accessTrackVisitorId() override;
    void addAccessTrackPage(int32_t time, const QString& title, const QString& url) override;
    void loadAccessTrackVisitor(TVZVisitorRefer visitor) override;
    void setChatContact(TVZContactRefer contact) override;
    void clearTabs() override { clearAll(); }
    void reloadFrequentSentences() override { reloadSentences(); }

signals:
    void onSentenceClick(QString text);
    void onFrequentFileClick(TVZFrequentFileRefer file);
    void onFrequentFileDownClick(TVZFrequentFileRefer file);

public slots:
    // The chat panel's history tool: on shows the page of url as the last
    // tab, off removes it and shows the sentences.
    void onHistoryClicked(bool show, QString url);

private:
    void buildTabs();

    CVZTabPageWidget* m_tabs = nullptr;
    CVZAccessTrackListView* m_accessTrack = nullptr;
    CVZFrequentFileWidget* m_files = nullptr;
    CVZChattingHistoryWidget* m_history = nullptr;
    CVZPlatformContent* m_workArea = nullptr; // not owned
};
