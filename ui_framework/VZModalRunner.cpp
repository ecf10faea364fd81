#include "VZModalRunner.h"

#include "VZClerkWait.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QLayout>

namespace {
IVZModalRunner* g_installedRunner = nullptr;
}

int CVZExecModalRunner::runModal(QDialog& box)
{
    return box.QDialog::exec();
}

int CVZScriptedModalRunner::runModal(QDialog& box)
{
    // Polished and laid out as exec() would, without showing the box.
    box.ensurePolished();
    if (box.layout())
        box.layout()->activate();
    box.adjustSize();

    Record record;
    record.className = QString::fromLatin1(box.metaObject()->className());
    record.title = box.windowTitle();
    for (const QLabel* label : box.findChildren<QLabel*>()) {
        if (!label->text().isEmpty())
            record.texts << label->text();
    }
    for (const QAbstractButton* button : box.findChildren<QAbstractButton*>()) {
        if (!button->isHidden() && !button->text().isEmpty())
            record.buttons << button->text();
    }
    record.width = box.width();
    record.height = box.height();

    int result = defaultAnswer;
    if (!m_answers.empty()) {
        const Answer action = std::move(m_answers.front());
        m_answers.pop_front();
        result = action(box);
    }
    box.setResult(result);
    record.answer = result;
    records.push_back(record);
    return result;
}

void CVZScriptedModalRunner::answer(int result)
{
    m_answers.push_back([result](QDialog&) { return result; });
}

void CVZScriptedModalRunner::answer(Answer action)
{
    m_answers.push_back(std::move(action));
}

IVZModalRunner& vzModalRunner()
{
    static CVZExecModalRunner runner;
    return g_installedRunner ? *g_installedRunner : runner;
}

IVZModalRunner* setModalRunner(IVZModalRunner* runner)
{
    IVZModalRunner* previous = g_installedRunner;
    g_installedRunner = runner;
    return previous;
}

int runModal(QDialog& box)
{
    const vzclerkwait::CVZClerkWaitScope wait;
    return vzModalRunner().runModal(box);
}
