// The conversation panel (store, conversation model, list view and painter)
// with 100 and 1,000 conversations waiting for the clerk, offscreen, beside a
// plain QListView over a QStandardItemModel holding the same rows' texts
// whose naive blinking sets every waiting row's background at every tick.
//
// Operations, each slice followed by a synchronous repaint of the viewport:
//   add      the conversations arrive waiting (new message), one per slice
//   blink    20 blink ticks: 6 of flashing, then the steady highlight
//   refresh  the 300-s visitor refresh: every listed visitor is updated in
//            the store in one slice (the plain list sets each row's text)
//   remove   the conversations end, one per slice, first row first
// Reported per operation: ms for the whole operation, and the longest slice
// (the longest time the GUI thread stays away from its event loop).
//
// Usage: bench_conversation_list [--quick]   (--quick: 100 conversations only)
#include "VZClerkTreeModel.h"
#include "VZDataModule.h"
#include "VZFriendContent.h"
#include "VZTalkingListView.h"
#include "VZTalkingModel.h"
#include "VZVisitorKinds.h"

#include <QApplication>
#include <QListView>
#include <QStandardItemModel>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBlinkTicks = 20;
constexpr int kWidth = 250;
constexpr int kHeight = 420;

struct SFigure
{
    double totalMs = 0;
    double stallMs = 0;
};

// Times slices of GUI-thread work; the longest one is the stall.
class CSlices
{
public:
    void run(const std::function<void()>& work)
    {
        const auto start = Clock::now();
        work();
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        m_figure.totalMs += ms;
        m_figure.stallMs = std::max(m_figure.stallMs, ms);
    }
    SFigure figure() const { return m_figure; }

private:
    SFigure m_figure;
};

TVZVisitorRefer makeVisitor(int id, int round)
{
    TVZVisitorRefer visitor;
    visitor->setKey(CVZContact::KindVisitor, id);
    visitor->setName("访客" + std::to_string(id) +
                     (round ? " (" + std::to_string(round) + ")" : std::string()));
    visitor->setArea("广东深圳");
    visitor->setState(VisitorChatting);
    visitor->setIdentity(1 + id % 4);
    return visitor;
}

struct SRun
{
    SFigure add, blink, refresh, remove;
};

SRun runPanel(int conversations)
{
    CVZDataModule* store = CVZDataModule::instance();
    store->clear();
    SRun run;
    {
        CVZFriendContent panel;
        panel.resize(kWidth, kHeight);
        panel.show();
        QApplication::processEvents();
        QWidget* viewport = panel.talkingView()->viewport();
        const auto slice = [&](CSlices& slices, const std::function<void()>& work) {
            slices.run([&] {
                work();
                viewport->repaint();
            });
        };
        CSlices add, blink, refresh, remove;
        for (int id = 1; id <= conversations; ++id) {
            const TVZVisitorRefer visitor = makeVisitor(id, 0);
            store->addVisitor(visitor);
            slice(add, [&] { panel.onAddTalkingVisitor(visitor, 2); });
        }
        for (int tick = 0; tick < kBlinkTicks; ++tick)
            slice(blink, [&] { panel.talkingView()->onTimeout(); });
        slice(refresh, [&] {
            for (int id = 1; id <= conversations; ++id)
                store->updateVisitor(makeVisitor(id, 1));
        });
        for (int id = 1; id <= conversations; ++id)
            slice(remove, [&] { panel.onDeleteTalkingVisitor(CVZContact::SVZContactKey(1, id)); });
        run = {add.figure(), blink.figure(), refresh.figure(), remove.figure()};
    }
    CVZClerkTreeModel::releaseInstance();
    store->clear();
    return run;
}

SRun runPlain(int conversations)
{
    SRun run;
    QStandardItemModel model;
    QListView view;
    view.setModel(&model);
    view.resize(kWidth, kHeight);
    view.show();
    QApplication::processEvents();
    const auto slice = [&](CSlices& slices, const std::function<void()>& work) {
        slices.run([&] {
            work();
            view.viewport()->repaint();
        });
    };
    CSlices add, blink, refresh, remove;
    for (int id = 1; id <= conversations; ++id) {
        const TVZVisitorRefer visitor = makeVisitor(id, 0);
        slice(add, [&] {
            model.appendRow(
                new QStandardItem(QString::fromStdString(visitor->name() + "  " + visitor->area())));
        });
    }
    for (int tick = 0; tick < kBlinkTicks; ++tick) {
        slice(blink, [&] {
            const QColor colour = tick % 2 == 0 && tick < 6 ? QColor(255, 255, 255) : QColor(255, 215, 120);
            for (int row = 0; row < model.rowCount(); ++row)
                model.item(row)->setBackground(colour);
        });
    }
    slice(refresh, [&] {
        for (int id = 1; id <= conversations; ++id) {
            const TVZVisitorRefer visitor = makeVisitor(id, 1);
            model.item(id - 1)->setText(QString::fromStdString(visitor->name() + "  " + visitor->area()));
        }
    });
    for (int id = 1; id <= conversations; ++id)
        slice(remove, [&] { model.removeRow(0); });
    run = {add.figure(), blink.figure(), refresh.figure(), remove.figure()};
    return run;
}

void print(const char* variant, int conversations, const SRun& run)
{
    const std::pair<const char*, SFigure> rows[] = {
        {"add", run.add}, {"blink", run.blink}, {"refresh", run.refresh}, {"remove", run.remove}};
    for (const auto& [name, figure] : rows) {
        std::printf("%-7s %5d  %-8s total %9.2f ms  longest slice %7.2f ms\n", variant, conversations, name,
                    figure.totalMs, figure.stallMs);
    }
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    std::vector<int> sizes = {100};
    if (!quick)
        sizes.push_back(1000);
    for (int conversations : sizes) {
        print("panel", conversations, runPanel(conversations));
        print("plain", conversations, runPlain(conversations));
    }
    return 0;
}
