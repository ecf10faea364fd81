#pragma once
// The frequent sentences (canned replies) and their groups, as the sentence
// management keeps them and the sentence panel reads them: plain values held
// in reference-counted handles (TVZFrequentSentenceRefer and its group
// sibling), so a list handed to a window stays valid while the management
// changes its own. Personal records carry web site -1 and personal 1; web-site
// records the site and personal 0. Texts are UTF-8.

#include <cstdint>
#include <string>

class CVZFrequentSentence
{
public:
    int32_t websiteId() const { return m_websiteId; }
    void setWebsiteId(int32_t value) { m_websiteId = value; }
    int32_t id() const { return m_id; }
    void setId(int32_t value) { m_id = value; }
    int32_t groupId() const { return m_groupId; }
    void setGroupId(int32_t value) { m_groupId = value; }
    std::string content() const { return m_content; }
    void setContent(std::string value) { m_content = std::move(value); }
    std::string title() const { return m_title; }
    void setTitle(std::string value) { m_title = std::move(value); }
    int32_t personal() const { return m_personal; }
    void setPersonal(int32_t value) { m_personal = value; }

private:
    int32_t m_websiteId = -1;
    int32_t m_id = -1;
    int32_t m_groupId = -1;
    std::string m_content;
    std::string m_title;
    int32_t m_personal = 0; // set by whoever fills the record
};

class CVZFrequentSentenceGroup
{
public:
    // Sentences the service reports for a web-site group; 0 for personal groups.
    int32_t count() const { return m_count; }
    void setCount(int32_t value) { m_count = value; }
    int32_t websiteId() const { return m_websiteId; }
    void setWebsiteId(int32_t value) { m_websiteId = value; }
    int32_t id() const { return m_id; }
    void setId(int32_t value) { m_id = value; }
    std::string name() const { return m_name; }
    void setName(std::string value) { m_name = std::move(value); }

private:
    int32_t m_count = 0;
    int32_t m_websiteId = -1;
    int32_t m_id = -1;
    std::string m_name;
};
