// The controller's services for the frequent-sentence panel: each passes the
// panel's read or change on to the clerk module's sentence management.

#include "VZFrequentSentenceManagement.h"
#include "VZOnlineClerkClient.h"
#include "VZOnlineClerkModule.h"

namespace {

CVZFrequentSentenceManagement* sentencesOf(CVZOnlineClerkModule& module)
{
    return module.workManagers().sentenceManagement();
}

} // namespace

std::list<TVZFrequentSentenceGroupRefer> CVZOnlineClerkClient::websiteSentenceGroups(int websiteId)
{
    auto* sentences = sentencesOf(*m_clerkModule);
    return sentences ? sentences->websiteGroups(websiteId) : std::list<TVZFrequentSentenceGroupRefer>();
}

std::list<TVZFrequentSentenceRefer> CVZOnlineClerkClient::websiteSentences(int groupId)
{
    auto* sentences = sentencesOf(*m_clerkModule);
    return sentences ? sentences->websitePhrases(groupId) : std::list<TVZFrequentSentenceRefer>();
}

std::list<TVZFrequentSentenceGroupRefer> CVZOnlineClerkClient::personalSentenceGroups()
{
    auto* sentences = sentencesOf(*m_clerkModule);
    return sentences ? sentences->personalGroups() : std::list<TVZFrequentSentenceGroupRefer>();
}

std::list<TVZFrequentSentenceRefer> CVZOnlineClerkClient::personalSentences(int groupId)
{
    auto* sentences = sentencesOf(*m_clerkModule);
    return sentences ? sentences->personalPhrases(groupId) : std::list<TVZFrequentSentenceRefer>();
}

int CVZOnlineClerkClient::addFrequentSentence(int groupId, std::string title, std::string content)
{
    auto* sentences = sentencesOf(*m_clerkModule);
    return sentences ? sentences->addPhrase(groupId, title, content) : -1;
}

int CVZOnlineClerkClient::addFrequentSentenceGroup(std::string name)
{
    auto* sentences = sentencesOf(*m_clerkModule);
    return sentences ? sentences->addGroup(name) : -1;
}

bool CVZOnlineClerkClient::updateFrequentSentenceGroup(int groupId, std::string name)
{
    auto* sentences = sentencesOf(*m_clerkModule);
    return sentences && sentences->updateGroup(groupId, name);
}

bool CVZOnlineClerkClient::deleteFrequentSentenceGroup(int groupId)
{
    auto* sentences = sentencesOf(*m_clerkModule);
    return sentences && sentences->deleteGroup(groupId);
}

bool CVZOnlineClerkClient::updateFrequentSentence(int oldGroupId, int newGroupId, int sentenceId,
                                                  std::string title, std::string content)
{
    auto* sentences = sentencesOf(*m_clerkModule);
    return sentences && sentences->updatePhrase(oldGroupId, newGroupId, sentenceId, title, content);
}

bool CVZOnlineClerkClient::deleteFrequentSentence(int groupId, int sentenceId)
{
    auto* sentences = sentencesOf(*m_clerkModule);
    return sentences && sentences->deletePhrase(groupId, sentenceId);
}

int CVZOnlineClerkClient::checkoutWebsiteSentences(int websiteId)
{
    if (auto* sentences = sentencesOf(*m_clerkModule)) {
        sentences->checkoutFrequentSentenceList(websiteId);
    }
    return 0;
}

int CVZOnlineClerkClient::checkoutPersonalSentences()
{
    if (auto* sentences = sentencesOf(*m_clerkModule)) {
        sentences->checkoutMyPhraseList();
    }
    return 0;
}

int CVZOnlineClerkClient::synchronizeSentences()
{
    auto* sentences = sentencesOf(*m_clerkModule);
    return sentences ? sentences->synchronizeSentences() : -1;
}
