#pragma once
// The tool bar of the frequent-sentence panel: add (a menu of "add a group"
// and "add a sentence"), modify, delete and refresh. It turns clicks into
// signals and holds no data; the panel enables add, modify and delete as the
// tree's current row allows, and refresh while no refresh runs. It starts
// with only refresh enabled. Owned by its Qt parent; GUI thread.

#include <QFrame>

class CVZSkinObject;
class QAction;
class QMenu;
class QPushButton;

class CVZFrequentSentenceToolBar : public QFrame
{
    Q_OBJECT
public:
    explicit CVZFrequentSentenceToolBar(QWidget* parent = nullptr);
    static CVZFrequentSentenceToolBar* create(QWidget* parent);

    // Disables or enables the refresh button only.
    void setButtonsDisabled(bool disabled);

    QPushButton* addButton() const { return m_addButton; }
    QPushButton* modifyButton() const { return m_modifyButton; }
    QPushButton* deleteButton() const { return m_deleteButton; }
    QPushButton* refreshButton() const { return m_refreshButton; }
    QAction* addGroupAction() const { return m_addGroupAction; }
    QAction* addSentenceAction() const { return m_addSentenceAction; }
    QMenu* addMenu() const { return m_addMenu; }

signals:
    void addSentenceClicked();
    void modifySentenceClicked();
    void deleteSentenceClicked();
    void refreshSentenceClicked();
    void addSentenceGroupClicked();

public slots:
    void onAddButtonStatusEvent(bool enabled);
    void onDelButtonStatusEvent(bool enabled);
    void onModifyButtonStatusEvent(bool enabled);

private:
    QPushButton* makeButton(int iconId, const char* text, const char* toolTip);

    CVZSkinObject* m_skin;
    QAction* m_addGroupAction = nullptr;
    QAction* m_addSentenceAction = nullptr;
    QMenu* m_addMenu = nullptr;
    QPushButton* m_addButton = nullptr;
    QPushButton* m_modifyButton = nullptr;
    QPushButton* m_deleteButton = nullptr;
    QPushButton* m_refreshButton = nullptr;
};
