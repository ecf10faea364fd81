#pragma once
// The settings window's 常规 page: starting with the session, opening the
// workbench after sign-in, and the conversation-record handling prompt. Each
// box's toggled(bool) leaves as the page's signal of that setting, also when
// the window fills the page. A child of the window's page stack. GUI thread
// only.

#include <QFrame>

class QCheckBox;
class QLabel;

class CVZConventionalPanel : public QFrame
{
    Q_OBJECT

public:
    explicit CVZConventionalPanel(QWidget* parent = nullptr);
    ~CVZConventionalPanel() override = default;

    void setStartWithSystem(bool on);
    void setOpenWorkbenchAfterLogin(bool on);
    void setClassificationRemind(bool on);

    QCheckBox* startWithSystemBox() const { return m_startWithSystemBox; }
    QCheckBox* openWorkbenchBox() const { return m_openWorkbenchBox; }
    QCheckBox* classificationBox() const { return m_classificationBox; }

signals:
    // Open the workbench after sign-in.
    void signalAutoShow(bool on);
    // Start with the session.
    void signalAutoRunClerk(bool on);
    void classificationRemind(bool on);

private:
    QCheckBox* makeBox(const char* text, const char* objectName);

    QLabel* m_startCaption = nullptr;
    QLabel* m_remindCaption = nullptr;
    QCheckBox* m_startWithSystemBox = nullptr;
    QCheckBox* m_openWorkbenchBox = nullptr;
    QCheckBox* m_classificationBox = nullptr;
};
