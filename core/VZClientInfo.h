#pragma once
// The signed-in user's ids for the update check: one process-wide object,
// created at first use and destroyed at exit. The controller sets the ids
// after each login; the update check adds them to the update address once the
// user id is positive. GUI thread only.

class CVZClientInfo
{
public:
    static CVZClientInfo& instance();

    CVZClientInfo() = default;
    virtual ~CVZClientInfo() = default;
    CVZClientInfo(const CVZClientInfo&) = delete;
    CVZClientInfo& operator=(const CVZClientInfo&) = delete;

    void setUserId(int id) { m_userId = id; }
    void setCompanyId(int id) { m_companyId = id; }
    int userId() const { return m_userId; }
    int companyId() const { return m_companyId; }

    // Gathers facts about the machine at start-up. Nothing reads them, so
    // nothing is gathered: no data about the clerk's machine is kept or sent.
    void collect() {}

private:
    int m_userId = -1;
    int m_companyId = 0;
};
