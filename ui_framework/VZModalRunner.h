#pragma once
// Runs the client's modal boxes. Every modal box of the client (message
// boxes and the small question dialogs) is executed through the process-wide
// runner instead of QDialog::exec, so that a test installs a scripted runner
// that answers each box without a person and records what was asked.
// GUI thread.

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <vector>

class QDialog;

class IVZModalRunner
{
public:
    virtual ~IVZModalRunner() = default;
    // Shows the box modally and returns its result code (QDialog::exec's).
    virtual int runModal(QDialog& box) = 0;
};

// The real runner: QDialog::exec, called non-virtually, so a box whose own
// exec() calls runModal() does not come back to itself.
class CVZExecModalRunner : public IVZModalRunner
{
public:
    int runModal(QDialog& box) override;
};

// Answers boxes from a queue; records each box it was given. An answer may be
// a result code or a function that acts on the box (clicks a button, ticks a
// check box) and returns the code. With the queue empty the box gets
// `defaultAnswer`. The box is laid out and polished (not shown) before it is
// recorded, so its size and texts are those a clerk would see.
class CVZScriptedModalRunner : public IVZModalRunner
{
public:
    struct Record
    {
        QString className;   // the box's class name (metaObject)
        QString title;       // window title
        QStringList texts;   // texts of its labels, in child order
        QStringList buttons; // texts of its visible buttons, in child order
        int width = 0;
        int height = 0;
        int answer = 0;
    };
    using Answer = std::function<int(QDialog&)>;

    int runModal(QDialog& box) override;

    void answer(int result);
    void answer(Answer action);

    std::vector<Record> records;
    int defaultAnswer = 0;

private:
    std::deque<Answer> m_answers;
};

// The process-wide runner; a CVZExecModalRunner until one is installed.
IVZModalRunner& vzModalRunner();
// Installs a runner (nullptr restores the default) and returns the previous
// installed one. The caller keeps ownership.
IVZModalRunner* setModalRunner(IVZModalRunner* runner);

// Runs a box through the process-wide runner (what a box's exec() calls);
// meanwhile the GUI thread waits for the clerk (VZClerkWait.h).
int runModal(QDialog& box);

class CVZModalRunnerScope
{
public:
    explicit CVZModalRunnerScope(IVZModalRunner& runner) : m_previous(setModalRunner(&runner)) {}
    ~CVZModalRunnerScope() { setModalRunner(m_previous); }
    CVZModalRunnerScope(const CVZModalRunnerScope&) = delete;
    CVZModalRunnerScope& operator=(const CVZModalRunnerScope&) = delete;

private:
    IVZModalRunner* m_previous;
};
