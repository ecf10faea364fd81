#pragma once
// The frequent files panel as the side tabs hold it: shown, on the manual
// clock, reading its folders and files from a main-window handler that
// answers per web site from maps a test fills. Helpers find a row on screen
// and press, double-click or hover it the way a mouse does.

#include "../main_window/main_window_fakes.h"
#include "VZFrequentFileDelegate.h"
#include "VZFrequentFileView.h"
#include "VZFrequentFileWidget.h"
#include "VZMessageWindow.h"

#include <QApplication>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vzfrequentfilestest {

inline TVZFrequentFileGroupRefer folder(int websiteId, int id, const std::string& name)
{
    TVZFrequentFileGroupRefer group;
    group->setWebsiteId(websiteId);
    group->setId(id);
    group->setName(name);
    return group;
}

inline TVZFrequentFileRefer file(int websiteId, int groupId, int id, const std::string& name)
{
    TVZFrequentFileRefer f;
    f->setWebsiteId(websiteId);
    f->setGroupId(groupId);
    f->setId(id);
    f->setFileName(name);
    f->setFileUrl("https://files.example.com/" + std::to_string(id));
    return f;
}

// Answers the frequent-file questions per web site; the rest records.
class CFilesHandler : public vztest::RecordingMainHandler
{
public:
    explicit CFilesHandler(vztest::HandlerLog& log) : RecordingMainHandler(log) {}

    std::map<int, TVZFrequentFileRefer> frequentFiles(int websiteId) override
    {
        ++fileReads;
        return files[websiteId];
    }
    std::map<int, TVZFrequentFileGroupRefer> frequentFileGroups(int websiteId) override
    {
        ++folderReads;
        return folders[websiteId];
    }

    void addFolder(const TVZFrequentFileGroupRefer& group)
    {
        folders[group->websiteId()][group->id()] = group;
    }
    void addFile(const TVZFrequentFileRefer& f) { files[f->websiteId()][f->id()] = f; }

    std::map<int, std::map<int, TVZFrequentFileGroupRefer>> folders;
    std::map<int, std::map<int, TVZFrequentFileRefer>> files;
    int fileReads = 0;
    int folderReads = 0;
};

class FrequentFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        clock = std::make_unique<vzplat::ManualTimerClock>();
        handler = std::make_unique<CFilesHandler>(log);
        widget = std::make_unique<CVZFrequentFileWidget>();
        widget->setHandlerSource([this] { return handler.get(); });
        widget->resize(kWidth, kHeight);
        connect();
    }
    void TearDown() override
    {
        widget.reset();
        handler.reset();
        clock.reset();
    }

    static constexpr int kWidth = 260;
    static constexpr int kHeight = 400;
    // Generous: CI machines are loaded.
    static constexpr int kExposeWaitMs = 60000;

    void connect()
    {
        QObject::connect(widget.get(), &CVZFrequentFileWidget::onSendFrequentFile,
                         [this](TVZFrequentFileRefer f) { sent.push_back(f->id()); });
        QObject::connect(widget.get(), &CVZFrequentFileWidget::onDownFrequentFile,
                         [this](TVZFrequentFileRefer f) { downloaded.push_back(f->id()); });
    }

    // Shows the widget and lays its rows out.
    void showPanel()
    {
        widget->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(widget.get(), kExposeWaitMs));
        view().doItemsLayout();
        QApplication::processEvents();
    }

    CVZFrequentFileView& view() { return *widget->view(); }
    QStandardItemModel& model() { return *view().fileModel(); }
    QWidget* viewport() { return view().viewport(); }

    // Display texts of the top level, and of a folder's files.
    std::vector<std::string> folderNames()
    {
        std::vector<std::string> names;
        for (int r = 0; r < model().rowCount(); ++r)
            names.push_back(model().item(r)->text().toStdString());
        return names;
    }
    std::vector<std::string> fileNames(int folderRow)
    {
        std::vector<std::string> names;
        QStandardItem* f = model().item(folderRow);
        for (int r = 0; f != nullptr && r < f->rowCount(); ++r)
            names.push_back(f->child(r)->text().toStdString());
        return names;
    }

    QModelIndex folderIndex(int row) { return model().index(row, 0); }
    QModelIndex fileIndex(int folderRow, int row) { return model().index(row, 0, folderIndex(folderRow)); }
    QRect rowRect(const QModelIndex& index) { return view().visualRect(index); }

    void press(const QPoint& at) { QTest::mousePress(viewport(), Qt::LeftButton, Qt::NoModifier, at); }
    void release(const QPoint& at) { QTest::mouseRelease(viewport(), Qt::LeftButton, Qt::NoModifier, at); }
    void click(const QPoint& at)
    {
        press(at);
        release(at);
    }
    // What a mouse sends for a double click: press, release, double click,
    // release.
    void doubleClick(const QPoint& at)
    {
        click(at);
        QMouseEvent second(QEvent::MouseButtonDblClick, at, viewport()->mapToGlobal(at), Qt::LeftButton,
                           Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport(), &second);
        release(at);
    }
    void move(const QPoint& at)
    {
        QMouseEvent moved(QEvent::MouseMove, at, viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(viewport(), &moved);
    }

    vztest::HandlerLog log;
    std::unique_ptr<vzplat::ManualTimerClock> clock;
    std::unique_ptr<CFilesHandler> handler;
    std::unique_ptr<CVZFrequentFileWidget> widget;
    std::vector<int> sent;
    std::vector<int> downloaded;
};

} // namespace vzfrequentfilestest
