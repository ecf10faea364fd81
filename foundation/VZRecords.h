#pragma once
// In-memory records of the parties and things a signed-in clerk works with.
// They hold data only, apart from the display name and search match of the
// party records.

#include "VZContact.h"

#include <string>
#include <utility>

// A visitor of one of the company's web sites (key kind 1, id = visitor id).
class CVZVisitorInfo : public CVZContact
{
public:
    void setWebsiteId(int value) { m_websiteId = value; }
    int websiteId() const { return m_websiteId; }
    void setChatTimes(int value) { m_chatTimes = value; }
    int chatTimes() const { return m_chatTimes; }
    void setVisitTimes(int value) { m_visitTimes = value; }
    int visitTimes() const { return m_visitTimes; }
    void setRefuseCount(int value) { m_refuseCount = value; }
    int refuseCount() const { return m_refuseCount; }
    void setVisitRecordId(int value) { m_visitRecordId = value; }
    int visitRecordId() const { return m_visitRecordId; }
    void setInTime(int value) { m_inTime = value; }
    int inTime() const { return m_inTime; }
    void setOutTime(int value) { m_outTime = value; }
    int outTime() const { return m_outTime; }
    void setOnlineTime(int value) { m_onlineTime = value; }
    int onlineTime() const { return m_onlineTime; }
    void setMemberName(std::string value) { m_memberName = std::move(value); }
    std::string memberName() const { return m_memberName; }
    void setTelephone(std::string value) { m_telephone = std::move(value); }
    std::string telephone() const { return m_telephone; }
    void setArea(std::string value) { m_area = std::move(value); }
    std::string area() const { return m_area; }
    void setVisitorIp(std::string value) { m_visitorIp = std::move(value); }
    std::string visitorIp() const { return m_visitorIp; }
    void setReferrer(std::string value) { m_referrer = std::move(value); }
    std::string referrer() const { return m_referrer; }
    void setKeyword(std::string value) { m_keyword = std::move(value); }
    std::string keyword() const { return m_keyword; }
    void setPageTitle(std::string value) { m_pageTitle = std::move(value); }
    std::string pageTitle() const { return m_pageTitle; }
    void setReceptionClerkName(std::string value) { m_receptionClerkName = std::move(value); }
    std::string receptionClerkName() const { return m_receptionClerkName; }
    void setPageUrl(std::string value) { m_pageUrl = std::move(value); }
    std::string pageUrl() const { return m_pageUrl; }
    void setChatMark(int value) { m_chatMark = value; }
    int chatMark() const { return m_chatMark; }
    void setState(int value) { m_state = value; }
    int state() const { return m_state; }
    void setCheckedFlag(int value) { m_checkedFlag = value; }
    int checkedFlag() const { return m_checkedFlag; }
    void setIdentity(int value) { m_identity = value; }
    int identity() const { return m_identity; }
    void setDirectChatFlag(int value) { m_directChatFlag = value; }
    int directChatFlag() const { return m_directChatFlag; }
    void setHasVisitRecord(bool value) { m_hasVisitRecord = value; }
    bool hasVisitRecord() const { return m_hasVisitRecord; }
    void setVisitRecordLoaded(bool value) { m_visitRecordLoaded = value; }
    bool visitRecordLoaded() const { return m_visitRecordLoaded; }
    void setStateChecked(bool value) { m_stateChecked = value; }
    bool stateChecked() const { return m_stateChecked; }
    void setSignInValue(int value) { m_signInValue = value; }
    int signInValue() const { return m_signInValue; }
    void setReceptionClerkId(int value) { m_receptionClerkId = value; }
    int receptionClerkId() const { return m_receptionClerkId; }
    void setLastClerkId(int value) { m_lastClerkId = value; }
    int lastClerkId() const { return m_lastClerkId; }
    void setSiteInviteEnabled(bool value) { m_siteInviteEnabled = value; }
    bool siteInviteEnabled() const { return m_siteInviteEnabled; }
    void setSiteAutoInviteEnabled(bool value) { m_siteAutoInviteEnabled = value; }
    bool siteAutoInviteEnabled() const { return m_siteAutoInviteEnabled; }
    void setMobilePhone(std::string value) { m_mobilePhone = std::move(value); }
    std::string mobilePhone() const { return m_mobilePhone; }
    void setFaxNumber(std::string value) { m_faxNumber = std::move(value); }
    std::string faxNumber() const { return m_faxNumber; }
    void setQq(std::string value) { m_qq = std::move(value); }
    std::string qq() const { return m_qq; }
    void setMsn(std::string value) { m_msn = std::move(value); }
    std::string msn() const { return m_msn; }
    void setEmail(std::string value) { m_email = std::move(value); }
    std::string email() const { return m_email; }
    void setAddress(std::string value) { m_address = std::move(value); }
    std::string address() const { return m_address; }
    void setCompany(std::string value) { m_company = std::move(value); }
    std::string company() const { return m_company; }
    void setRemarks(std::string value) { m_remarks = std::move(value); }
    std::string remarks() const { return m_remarks; }

private:
    int m_websiteId = -1;
    int m_chatTimes = 0;
    int m_visitTimes = 0;
    int m_refuseCount = 0;
    int m_visitRecordId = 0;
    int m_inTime = 0;
    int m_outTime = 0;
    int m_onlineTime = 0;
    std::string m_memberName;
    std::string m_telephone;
    std::string m_area;
    std::string m_visitorIp;
    std::string m_referrer;
    std::string m_keyword;
    std::string m_pageTitle;
    std::string m_receptionClerkName;
    std::string m_pageUrl;
    int m_chatMark = 0;
    int m_state = 0;
    int m_checkedFlag = 1;
    int m_identity = 1;
    int m_directChatFlag = 0;
    bool m_hasVisitRecord = false;
    bool m_visitRecordLoaded = false;
    bool m_stateChecked = false;
    int m_signInValue = 0;
    int m_receptionClerkId = 0;
    int m_lastClerkId = 0;
    bool m_siteInviteEnabled = false;
    bool m_siteAutoInviteEnabled = false;
    std::string m_mobilePhone;
    std::string m_faxNumber;
    std::string m_qq;
    std::string m_msn;
    std::string m_email;
    std::string m_address;
    std::string m_company;
    std::string m_remarks;
};

// The object held by TVZVisitorRefer.
class CVZVisitor : public CVZVisitorInfo
{
public:
    CVZVisitor() = default;
    explicit CVZVisitor(const CVZVisitorInfo& info) : CVZVisitorInfo(info) {}
};

// One of the company's clerks (key kind 0, id = the clerk's user id).
class CVZClerkInfo : public CVZContact
{
public:
    // A clerk's state, the signed-in clerk's own and a colleague's.
    enum EVZState
    {
        StateOffline = 0,
        StateOnline = 1,
        StateBusy = 2,
        StateAway = 3,
        StateMobile = 6, // off line at the desk, still chatting on the phone
    };

    CVZClerkInfo();

    // Clears key and fields; the display name stays.
    void reset();
    // Case-insensitive search in the id, nickname, mailbox name (e-mail cut
    // at "@"), job number and the fourth text.
    bool matches(std::string text) const override;

    void setWebsiteId(int value) { m_websiteId = value; }
    int websiteId() const { return m_websiteId; }
    void setCompanyId(int value) { m_companyId = value; }
    int companyId() const { return m_companyId; }
    void setClerkId(int value) { m_clerkId = value; }
    int clerkId() const { return m_clerkId; }
    void setTalkVisitorCount(int value) { m_talkVisitorCount = value; }
    int talkVisitorCount() const { return m_talkVisitorCount; }
    void setNickName(std::string value) { m_nickName = std::move(value); }
    std::string nickName() const { return m_nickName; }
    void setJobNumber(std::string value) { m_jobNumber = std::move(value); }
    std::string jobNumber() const { return m_jobNumber; }
    void setEmail(std::string value) { m_email = std::move(value); }
    std::string email() const { return m_email; }
    void setExtraText(std::string value) { m_extraText = std::move(value); }
    std::string extraText() const { return m_extraText; }
    // The group under which a colleague is listed.
    void setGroupId(int value) { m_groupId = value; }
    int groupId() const { return m_groupId; }

private:
    int m_websiteId = -1;
    int m_companyId = -1;
    int m_clerkId = -1;
    int m_talkVisitorCount = 0;
    int m_groupId = 0;
    std::string m_nickName;
    std::string m_jobNumber;
    std::string m_email;
    std::string m_extraText;
};

// The object held by TVZClerkRefer.
class CVZClerk : public CVZClerkInfo
{
public:
    void setStatus(int value) { m_status = value; }
    int status() const { return m_status; }

private:
    int m_status = 0;
};

// The signed-in account as the user centre reports it (key kind 0, "uid").
class CVZUserInfo : public CVZContact
{
public:
    // "real(user)", "real(ID:n)", "user" or "ID:n".
    std::string name() const override;
    // Case-insensitive search in the id, user name, mailbox name and real name.
    bool matches(std::string text) const override;

    void setUserName(std::string value) { m_userName = std::move(value); }
    std::string userName() const { return m_userName; }
    void setEmail(std::string value) { m_email = std::move(value); }
    std::string email() const { return m_email; }
    void setRegisterDate(int value) { m_registerDate = value; }
    int registerDate() const { return m_registerDate; }
    void setCompanyName(std::string value) { m_companyName = std::move(value); }
    std::string companyName() const { return m_companyName; }
    void setCompanyId(int value) { m_companyId = value; }
    int companyId() const { return m_companyId; }
    void setDepartmentName(std::string value) { m_departmentName = std::move(value); }
    std::string departmentName() const { return m_departmentName; }
    void setJobsName(std::string value) { m_jobsName = std::move(value); }
    std::string jobsName() const { return m_jobsName; }
    void setRealName(std::string value) { m_realName = std::move(value); }
    std::string realName() const { return m_realName; }
    void setLoginNumber(int value) { m_loginNumber = value; }
    int loginNumber() const { return m_loginNumber; }
    void setLastLoginDate(int value) { m_lastLoginDate = value; }
    int lastLoginDate() const { return m_lastLoginDate; }
    void setSex(std::string value) { m_sex = std::move(value); }
    std::string sex() const { return m_sex; }
    void setLastLoginIp(std::string value) { m_lastLoginIp = std::move(value); }
    std::string lastLoginIp() const { return m_lastLoginIp; }
    void setBirthday(std::string value) { m_birthday = std::move(value); }
    std::string birthday() const { return m_birthday; }
    void setCountry(std::string value) { m_country = std::move(value); }
    std::string country() const { return m_country; }
    void setCountryId(int value) { m_countryId = value; }
    int countryId() const { return m_countryId; }
    void setProvinceId(int value) { m_provinceId = value; }
    int provinceId() const { return m_provinceId; }
    void setProvince(std::string value) { m_province = std::move(value); }
    std::string province() const { return m_province; }
    void setCity(std::string value) { m_city = std::move(value); }
    std::string city() const { return m_city; }
    void setCityId(int value) { m_cityId = value; }
    int cityId() const { return m_cityId; }
    void setPhone(std::string value) { m_phone = std::move(value); }
    std::string phone() const { return m_phone; }
    void setAdders(std::string value) { m_adders = std::move(value); }
    std::string adders() const { return m_adders; }
    void setQq(std::string value) { m_qq = std::move(value); }
    std::string qq() const { return m_qq; }
    void setPicUrl(std::string value) { m_picUrl = std::move(value); }
    std::string picUrl() const { return m_picUrl; }
    void setMobile(std::string value) { m_mobile = std::move(value); }
    std::string mobile() const { return m_mobile; }
    void setIntegral(int value) { m_integral = value; }
    int integral() const { return m_integral; }
    void setHomepage(std::string value) { m_homepage = std::move(value); }
    std::string homepage() const { return m_homepage; }

private:
    std::string m_userName;
    std::string m_email;
    int m_registerDate = 0;
    std::string m_companyName;
    int m_companyId = 0;
    std::string m_departmentName;
    std::string m_jobsName;
    std::string m_realName;
    int m_loginNumber = 0;
    int m_lastLoginDate = 0;
    std::string m_sex;
    std::string m_lastLoginIp;
    std::string m_birthday;
    std::string m_country;
    int m_countryId = 0;
    int m_provinceId = 0;
    std::string m_province;
    std::string m_city;
    int m_cityId = 0;
    std::string m_phone;
    std::string m_adders;
    std::string m_qq;
    std::string m_picUrl;
    std::string m_mobile;
    int m_integral = 0;
    std::string m_homepage;
};

// A web site of the company, with its invitation settings.
class CVZWebsite
{
public:
    // Stores nothing: the value stays -1.
    void setCompanyId(int) {}
    int companyId() const { return m_companyId; }
    void setId(int value) { m_id = value; }
    int id() const { return m_id; }
    void setName(std::string value) { m_name = std::move(value); }
    std::string name() const { return m_name; }
    void setUrl(std::string value) { m_url = std::move(value); }
    std::string url() const { return m_url; }
    void setInviteEnabled(bool value) { m_inviteEnabled = value; }
    bool inviteEnabled() const { return m_inviteEnabled; }
    void setInviteTimes(int value) { m_inviteTimes = value; }
    int inviteTimes() const { return m_inviteTimes; }
    void setAutoInviteEnabled(bool value) { m_autoInviteEnabled = value; }
    bool autoInviteEnabled() const { return m_autoInviteEnabled; }
    void setAutoInviteTimes(int value) { m_autoInviteTimes = value; }
    int autoInviteTimes() const { return m_autoInviteTimes; }

private:
    int m_companyId = -1;
    int m_id = -1;
    std::string m_name;
    std::string m_url;
    bool m_inviteEnabled = false;
    int m_inviteTimes = 0;
    bool m_autoInviteEnabled = false;
    int m_autoInviteTimes = 0;
};

// A named group of records: the clerk groups and the frequent-file groups.
class CVZNamedGroup
{
public:
    // Stores nothing: the value stays -1.
    void setCompanyId(int) {}
    int companyId() const { return m_companyId; }
    void setId(int value) { m_id = value; }
    int id() const { return m_id; }
    void setName(std::string value) { m_name = std::move(value); }
    std::string name() const { return m_name; }
    void setWebsiteId(int value) { m_websiteId = value; }
    int websiteId() const { return m_websiteId; }

private:
    int m_companyId = -1;
    int m_id = -1;
    std::string m_name;
    int m_websiteId = -1;
};

// A group of clerks.
class CVZClerkGroup : public CVZNamedGroup
{
};

// A group of frequent files.
class CVZFrequentFileGroup : public CVZNamedGroup
{
};

// A frequent file the clerks can send.
class CVZFrequentFile
{
public:
    // Stores nothing: the value stays -1.
    void setCompanyId(int) {}
    int companyId() const { return m_companyId; }
    void setId(int value) { m_id = value; }
    int id() const { return m_id; }
    void setGroupId(int value) { m_groupId = value; }
    int groupId() const { return m_groupId; }
    void setFileName(std::string value) { m_fileName = std::move(value); }
    std::string fileName() const { return m_fileName; }
    void setFileUrl(std::string value) { m_fileUrl = std::move(value); }
    std::string fileUrl() const { return m_fileUrl; }
    void setWebsiteId(int value) { m_websiteId = value; }
    int websiteId() const { return m_websiteId; }

private:
    int m_companyId = -1;
    int m_id = -1;
    int m_groupId = -1;
    int m_websiteId = -1;
    std::string m_fileName;
    std::string m_fileUrl;
};

// A product entry of a web site.
class CVZProduct
{
public:
    // Stores nothing: the value stays 0.
    void setCompanyId(int) {}
    int companyId() const { return m_companyId; }
    void setId(int value) { m_id = value; }
    int id() const { return m_id; }
    void setName(std::string value) { m_name = std::move(value); }
    std::string name() const { return m_name; }

private:
    int m_companyId = 0;
    int m_id = 0;
    std::string m_name;
};
