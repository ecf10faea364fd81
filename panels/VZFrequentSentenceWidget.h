#pragma once
// The frequent-sentences panel, the first of the side tabs beside the chat:
// the search line, the sentence tree (CVZFrequentSentenceView), the tool bar
// and a loading overlay. It keeps no data of its own: the tree reads the
// core's sentence store through the main window's handler, and each clerk
// action becomes one handler request (add, modify, delete, refresh, the
// upload of the sentences kept on this computer). The answers come later
// from the core through the side tabs, which call the operations below; the
// overlay covers the panel from an accepted request to its answer.
//
// A double-clicked sentence leaves as onSentenceClick with its content as
// written (the chat panel inserts it as plain text). Messages run through
// the process-wide modal runner. The panel lives as long as the main window
// and owns its children through Qt. GUI thread only.

#include "VZFrequentSentenceView.h"

#include <QFrame>
#include <QString>

class CVZFrequentSentenceToolBar;
class CVZSearchLineEdit;
class CVZSynchronousLoadingWidget;

class CVZFrequentSentenceWidget : public QFrame
{
    Q_OBJECT
public:
    // Operations of the core's answers about the clerk's own sentences.
    enum EVZSentenceOperation
    {
        kCheckoutOperation = 1,
        kAddGroupOperation = 2,
        kModifyGroupOperation = 3,
        kDeleteGroupOperation = 4,
        kAddSentenceOperation = 5,
        kModifySentenceOperation = 6,
        kDeleteSentenceOperation = 7,
    };
    // The service's answer that it holds no sentences: no error.
    static constexpr int kNoSentencesCode = 1502;
    static constexpr int kToolBarHeight = 20;

    explicit CVZFrequentSentenceWidget(QWidget* parent = nullptr);

    // Where the panel and its tree find the main window's handler.
    void setHandlerSource(CVZFrequentSentenceView::THandlerSource source);

    // ---- what the side tabs pass on from the core ----
    int loadPublicSentences(int websiteId);
    int loadMySentences();
    int onPublicSentencesUpdated(int websiteId);
    int onPublicSentencesError(int websiteId, int code);
    void onSentenceError(int operation, int code, const QString& message);
    void clearSentences();
    int uploadMySentences();
    void onSentenceAdded(int groupId, int sentenceId, const QString& title, const QString& content);
    void onSentenceModified(int groupId, int sentenceId, const QString& title, const QString& content);
    void onSentenceDeleted(int groupId, int sentenceId);
    void onGroupAdded(int groupId, const QString& name);
    void onGroupModified(int groupId, const QString& name);
    void onSentencesReloaded(int groupId);

    CVZFrequentSentenceView* view() const { return m_view; }
    CVZSearchLineEdit* searchLine() const { return m_searchLine; }
    CVZFrequentSentenceToolBar* toolBar() const { return m_toolBar; }
    // Null until the first request showed it.
    CVZSynchronousLoadingWidget* loadingOverlay() const { return m_loading; }
    int publicWebsiteId() const { return m_publicWebsiteId; }
    bool mySentencesLoaded() const { return m_mySentencesLoaded; }

signals:
    void onSentenceClick(QString content);
    void signalHideLoading();

public slots:
    void exitSearchModeEvent();
    void searchButtonOnClick();
    void addFreSentenceClick();
    void addFreSentenceGroupClick();
    void modifyFreSentenceClick();
    void deleteFreSentenceClick();
    void refreshFreSentenceClick();
    void onHideLoading();

private:
    void showLoading();
    void showMessage(const QString& text, QWidget* parent);
    IVZOnlineClerkMainDialogHandler* handler() const { return m_view->handler(); }

    CVZSearchLineEdit* m_searchLine = nullptr;
    CVZFrequentSentenceView* m_view = nullptr;
    CVZFrequentSentenceToolBar* m_toolBar = nullptr;
    CVZSynchronousLoadingWidget* m_loading = nullptr; // child of the panel, made on first use
    int m_publicWebsiteId = -1;
    bool m_mySentencesLoaded = false;
};

// The factory the side tabs use.
CVZFrequentSentenceWidget* createFrequentSentenceWidget(QWidget* parent);
