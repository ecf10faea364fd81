#pragma once
// The frequent-sentence panel and tree as the tests see them: a handler that
// records the panel's requests (the main-window tests' recording handler)
// and answers the tree's reads from a small store of its own, the manual
// platform clock for the click timer, and a modal runner that answers and
// records every box.

#include "../main_window/main_window_fakes.h"

#include "VZFrequentSentence.h"
#include "VZFrequentSentenceView.h"
#include "VZFrequentSentenceWidget.h"
#include "VZMessageWindow.h"
#include "VZModalRunner.h"
#include "VZSortFilterProxyModel.h"

#include <QStandardItem>
#include <QStandardItemModel>

#include <gtest/gtest.h>

#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vztest {

struct SSentenceRow
{
    int id;
    std::string title;
    std::string content;
};

struct SSentenceGroupRow
{
    int id;
    std::string name;
    int count; // what the service reported, for a public group
    std::vector<SSentenceRow> sentences;
};

class SentenceStoreHandler : public RecordingMainHandler
{
public:
    using RecordingMainHandler::RecordingMainHandler;

    std::vector<SSentenceGroupRow> myGroups;
    std::map<int, std::vector<SSentenceGroupRow>> websiteGroups;

    std::list<TVZFrequentSentenceGroupRefer> frequentSentenceGroups() override { return groupsOf(myGroups); }
    std::list<TVZFrequentSentenceRefer> frequentSentencesOfGroup(int groupId) override
    {
        return sentencesOf(myGroups, groupId, 1);
    }
    std::list<TVZFrequentSentenceGroupRefer> frequentSentencesById(int websiteId) override
    {
        return groupsOf(websiteGroups[websiteId]);
    }
    std::list<TVZFrequentSentenceRefer> frequentSentencesByKey(int groupId) override
    {
        for (const auto& site : websiteGroups) {
            std::list<TVZFrequentSentenceRefer> found = sentencesOf(site.second, groupId, 0);
            if (!found.empty())
                return found;
        }
        return {};
    }

private:
    static std::list<TVZFrequentSentenceGroupRefer> groupsOf(const std::vector<SSentenceGroupRow>& rows)
    {
        std::list<TVZFrequentSentenceGroupRefer> groups;
        for (const SSentenceGroupRow& row : rows) {
            TVZFrequentSentenceGroupRefer group;
            group->setId(row.id);
            group->setName(row.name);
            group->setCount(row.count);
            groups.push_back(group);
        }
        return groups;
    }
    static std::list<TVZFrequentSentenceRefer> sentencesOf(const std::vector<SSentenceGroupRow>& rows,
                                                           int groupId, int personal)
    {
        std::list<TVZFrequentSentenceRefer> sentences;
        for (const SSentenceGroupRow& row : rows) {
            if (row.id != groupId)
                continue;
            for (const SSentenceRow& s : row.sentences) {
                TVZFrequentSentenceRefer sentence;
                sentence->setId(s.id);
                sentence->setGroupId(groupId);
                sentence->setTitle(s.title);
                sentence->setContent(s.content);
                sentence->setPersonal(personal);
                sentences.push_back(sentence);
            }
        }
        return sentences;
    }
};

class SentencePanelTest : public ::testing::Test
{
protected:
    static constexpr int kSentenceSite = 12;

    void SetUp() override
    {
        handler = std::make_unique<SentenceStoreHandler>(log);
        handler->myGroups = {
            {10, "问候", 0, {{101, "您好", "您好，请问有什么可以帮您？"}, {102, "", "稍等"}}},
            {20, "结束", 0, {}}};
        handler->websiteGroups[kSentenceSite] = {
            {30, "公司介绍", 5, {{301, "简介", "本公司成立于2001年。主营软件"}, {302, "", "地址：北京"}}},
            {40, "售后", 3, {}}};
        panel = std::make_unique<CVZFrequentSentenceWidget>();
        SentenceStoreHandler* h = handler.get();
        panel->setHandlerSource([h] { return static_cast<IVZOnlineClerkMainDialogHandler*>(h); });
        panel->resize(260, 500);
    }
    void TearDown() override { panel.reset(); }

    CVZFrequentSentenceView* view() const { return panel->view(); }
    QStandardItem* myRoot() const { return view()->myRoot(); }
    QStandardItem* publicRoot() const { return view()->publicRoot(); }
    // The proxy index of a source item.
    QModelIndex shown(QStandardItem* item) const
    {
        return view()->proxyModel()->mapFromSource(item->index());
    }
    QStringList childTexts(QStandardItem* item) const
    {
        QStringList texts;
        for (int row = 0; row < item->rowCount(); ++row)
            texts << item->child(row)->text();
        return texts;
    }
    // Requests of the panel (the reads of the tree left out).
    std::vector<std::string> requests() const { return log.calls; }

    HandlerLog log;
    std::unique_ptr<SentenceStoreHandler> handler;
    vzplat::ManualTimerClock clock;
    CVZScriptedModalRunner runner;
    CVZModalRunnerScope runnerScope{runner};
    std::unique_ptr<CVZFrequentSentenceWidget> panel;
};

} // namespace vztest
