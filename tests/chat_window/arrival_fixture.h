#pragma once
// The visitor-arrival box as the core drives it: made by its creator, paired
// with a handler that writes down what the box asks of the core, over an
// empty UI store, on the manual clock, with a recording shell.

#include "../main_window/store_fixture.h"

#include "VZDialogInterfaces.h"
#include "VZMessageWindow.h"
#include "VZRecords.h"
#include "VZShell.h"
#include "VZVisitorInNotifyWidget.h"

#include <QPointer>
#include <QTextDocument>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vztest {

// What the arrival box asked of the core, as "invite(id)", "directChat(id)",
// "closed" and, when the box deleted it, "deleted".
class ArrivalRecordingHandler : public TVZVisitorInNotifyBoxHandler
{
public:
    explicit ArrivalRecordingHandler(std::vector<std::string>& calls) : m_calls(calls) {}
    ~ArrivalRecordingHandler() override { m_calls.push_back("deleted"); }

    int invite(TVZVisitorRefer visitor) override
    {
        m_calls.push_back("invite(" + std::to_string(visitor->key().id) + ")");
        return 0;
    }
    int directChat(TVZVisitorRefer visitor) override
    {
        m_calls.push_back("directChat(" + std::to_string(visitor->key().id) + ")");
        return 0;
    }
    int closed() override
    {
        m_calls.push_back("closed");
        return 0;
    }

private:
    std::vector<std::string>& m_calls;
};

// What a rich-text label shows.
inline QString arrivalShownText(const QString& html)
{
    QTextDocument document;
    document.setHtml(html);
    return document.toPlainText();
}

// A line cut to its label shows the start of the whole text and "…".
inline bool arrivalWholeOrCut(const QString& shown, const QString& whole)
{
    if (shown == whole)
        return true;
    return shown.endsWith(QChar(0x2026)) && whole.startsWith(shown.chopped(1));
}

class ArrivalBoxTest : public StoreTest
{
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        vzuibase::CVZDialogBase* made = createVisitorInNotifyWidget();
        box = dynamic_cast<CVZVisitorInNotifyWidget*>(made);
        ASSERT_NE(box, nullptr);
        auto* handler = new ArrivalRecordingHandler(calls);
        handler->setDialog(box);
        box->setHandler(handler); // owned by the box
        guard = box;
    }
    void TearDown() override
    {
        delete guard.data();
        StoreTest::TearDown();
    }

    // A browsing visitor of site 1 the store lists.
    TVZVisitorRefer storedVisitor(int id)
    {
        TVZVisitorRefer visitor = makeVisitor(id);
        store->addVisitor(visitor);
        return visitor;
    }
    // What the core does for each arrival.
    void arrive(const TVZVisitorRefer& visitor)
    {
        box->reserved(1);
        box->setVisitor(visitor);
        box->getUIControl()->showControl();
    }
    static void enter(QWidget* widget)
    {
        QEvent event(QEvent::Enter);
        QCoreApplication::sendEvent(widget, &event);
    }
    static void leave(QWidget* widget)
    {
        QEvent event(QEvent::Leave);
        QCoreApplication::sendEvent(widget, &event);
    }

    vzplat::ManualTimerClock clock;
    CVZRecordingShell shell;
    CVZShellScope shellScope{shell};
    std::vector<std::string> calls;
    CVZVisitorInNotifyWidget* box = nullptr;
    QPointer<CVZVisitorInNotifyWidget> guard;
};

} // namespace vztest
