#pragma once
// The frequent-sentence tree: the clerk's own sentences under "我的常用语"
// and the public sentences of the shown visitor's web site under "公共常用语",
// each in groups, in a QStandardItemModel behind the search filter
// (CVZSortFilterProxyModel); rows are painted by CVZFrequentSentenceDelegate.
// The fills read what the core's sentence store holds through the main
// window's handler; single rows change only through the operations the
// panel passes on from the core's answers.
//
// A click on a row opens or closes it after 200 ms on the platform clock,
// so a double click can cancel it; a double click on a sentence reports its
// content (sentenceClick). The current row tells the tool bar which actions
// fit it (signalCand*). A sentence's tool tip is its content after the first
// full stop, shown as text. The model, the proxy and the delegate are owned
// by the view. GUI thread only.

#include "VZDialogInterfaces.h"
#include "VZFrequentSentenceKinds.h"
#include "VZTreeView.h"

#include <QPersistentModelIndex>
#include <QString>

#include <functional>
#include <list>
#include <memory>
#include <set>

class CVZFrequentSentenceDelegate;
class CVZSortFilterProxyModel;
class QStandardItem;
class QStandardItemModel;

class CVZFrequentSentenceView : public CVZTreeView
{
    Q_OBJECT
public:
    static constexpr int kClickDelayMs = 200;
    // A sentence without a title shows this many characters of its content.
    static constexpr int kUntitledChars = 20;
    // Where the tree finds the main window's handler; it may answer null.
    using THandlerSource = std::function<IVZOnlineClerkMainDialogHandler*()>;

    explicit CVZFrequentSentenceView(QWidget* parent = nullptr);
    ~CVZFrequentSentenceView() override;
    static CVZFrequentSentenceView* create(QWidget* parent);

    void setHandlerSource(THandlerSource source);
    IVZOnlineClerkMainDialogHandler* handler() const;

    void fillMySentences();
    void fillPublicSentences(int websiteId);
    // The same fills from lists at hand (what the core's reads answer).
    using TSentencesOfGroup = std::function<std::list<TVZFrequentSentenceRefer>(int groupId)>;
    void fillMySentencesFrom(const std::list<TVZFrequentSentenceGroupRefer>& groups,
                             const TSentencesOfGroup& sentencesOf);
    void fillPublicSentencesFrom(const std::list<TVZFrequentSentenceGroupRefer>& groups,
                                 const TSentencesOfGroup& sentencesOf);
    void clearPublicSentences();
    void addMyGroup(int groupId, const QString& name);
    void renameMyGroup(int groupId, const QString& name);
    void addSentenceToGroup(int groupId, int sentenceId, const QString& title, const QString& content);
    void modifyMySentence(int groupId, int sentenceId, const QString& title, const QString& content);
    void removeMySentence(int groupId, int sentenceId);
    // The current row as a sentence to edit: for an own sentence its id, its
    // group's id, its shown text and its content; roots and own groups give
    // ids -1 and an empty content; public rows leave the outputs as they are.
    void currentSentence(int& sentenceId, int& groupId, QString& text, QString& content) const;
    void setFilterText(const QString& text);
    // The core holds no own group.
    bool hasNoMyGroup() const;

    // The text an own sentence shows: its title, or without one the start of
    // its content.
    static QString mySentenceText(const QString& title, const QString& content);
    // What the tool tip of a sentence with that content shows (rich text
    // safe); empty for none.
    static QString sentenceToolTip(const QString& content);

    QStandardItemModel* itemModel() const { return m_model; }
    CVZSortFilterProxyModel* proxyModel() const { return m_proxy; }
    QStandardItem* myRoot() const { return m_myRoot; }
    QStandardItem* publicRoot() const { return m_publicRoot; }
    bool clickPending() const { return m_clickPending; }

signals:
    void sentenceClick(QString content);
    void signalCandAddSentence(bool can);
    void signalCandDelSentence(bool can);
    void signalCandModifySentence(bool can);

public slots:
    void signalClickEvent();
    void ActionSelectItem(const QModelIndex& current, const QModelIndex& previous);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    // Tool tips arrive at the viewport.
    bool viewportEvent(QEvent* event) override;

private:
    class CClickTimer;

    void createModels();
    void createRootItems();
    QStandardItem* appendMyGroup(int groupId, const QString& name);
    void appendPublicGroup(QStandardItem*& group, int groupId, int count, const QString& name);
    void appendMySentence(QStandardItem* group, int sentenceId, const QString& title, const QString& content);
    void appendPublicSentence(QStandardItem* group, int sentenceId, const QString& title,
                              const QString& content);
    void refreshGroupText(QStandardItem* group);
    QStandardItem* findMyItem(int kind, int id) const;
    void startClickTimer();
    void stopClickTimer();

    CVZFrequentSentenceDelegate* m_delegate = nullptr; // owned by the view (Qt parent)
    CVZSortFilterProxyModel* m_proxy = nullptr;        // the view's model, owned by the view
    QStandardItemModel* m_model = nullptr;             // the proxy's source, owned by the view
    QStandardItem* m_myRoot = nullptr;                 // owned by the model
    QStandardItem* m_publicRoot = nullptr;             // owned by the model
    std::set<QStandardItem*> m_myItems;                // own groups and sentences (model's)
    std::unique_ptr<CClickTimer> m_clickTimer;
    bool m_clickPending = false;
    QPersistentModelIndex m_pressed;
    std::set<QStandardItem*> m_publicItems; // public groups and sentences (model's)
    THandlerSource m_handlerSource;
};
