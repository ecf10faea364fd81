#pragma once
// What the work area asks of its frequent-content panel (sentences, files
// and the visitor's access track). The panel lives in a later window folder;
// it is made through the work area's panel factory (VZWorkAreaPanelFactory.h)
// and is its own widget, owned by the work area's splitter once placed.
//
// Besides these operations the work area connects, by signature, the
// widget's signals onSentenceClick(QString),
// onFrequentFileClick(TVZFrequentFileRefer),
// onFrequentFileDownClick(TVZFrequentFileRefer) and its slot
// onHistoryClicked(bool,QString). GUI thread only.

#include "VZDialogInterfaces.h"

#include <QString>

#include <cstdint>

class CVZPlatformContent;
class QWidget;

class IVZFrequentPanel
{
public:
    virtual ~IVZFrequentPanel() = default;

    virtual QWidget* widget() = 0;
    // The work area the panel reaches the main window's handler through;
    // set once, right after the panel is made.
    virtual void setWorkArea(CVZPlatformContent*) {}
    // Selects one of the panel's tabs (1: the frequent files); 0, or -1 when
    // there is no such tab.
    virtual int setCurrentTab(int) { return -1; }

    // The visitor the access-track tab shows; -1 none.
    virtual int accessTrackVisitorId() = 0;
    // One visited page as a row of the access-track tab.
    virtual void addAccessTrackPage(int32_t time, const QString& title, const QString& url) = 0;
    // The access-track tab given a visitor (reloaded in full).
    virtual void loadAccessTrackVisitor(TVZVisitorRefer visitor) = 0;
    // The sentence and file tabs follow the contact of the chat.
    virtual void setChatContact(TVZContactRefer contact) = 0;
    // The access-track, file and sentence tabs emptied.
    virtual void clearTabs() = 0;

    virtual int onFrequentSentencesLoaded(int32_t websiteId) = 0;
    virtual int onPublicSentenceError(int32_t websiteId, int32_t errorCode) = 0;
    virtual void onFrequentSentenceError(int32_t operation, int32_t errorCode, const QString& message) = 0;
    virtual void onFrequentSentenceAdded(int32_t groupId, int32_t sentenceId, const QString& title,
                                         const QString& content) = 0;
    virtual void onFrequentSentenceModified(int32_t groupId, int32_t sentenceId, const QString& title,
                                            const QString& content) = 0;
    virtual void onFrequentSentenceDeleted(int32_t groupId, int32_t sentenceId) = 0;
    virtual void onFrequentSentenceGroupAdded(int32_t groupId, const QString& name) = 0;
    virtual void onFrequentSentenceGroupModified(int32_t groupId, const QString& name) = 0;
    virtual void onFrequentSentenceGroupDeleted(int32_t groupId) = 0;
    virtual void askSynchronizeSentences() = 0;
    virtual void reloadFrequentSentences() = 0;
};
