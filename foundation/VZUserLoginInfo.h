#pragma once
// One remembered account of the login window (one row of the account table of
// the machine-wide settings database).

#include <cstdint>
#include <string>

struct SVZUserLoginInfo
{
public:
    // Account name as typed at login.
    std::string userName() const { return m_userName; }
    void setUserName(std::string name);
    // The password digest is stored with the account.
    bool rememberPassword() const { return m_rememberPassword; }
    void setRememberPassword(bool remember) { m_rememberPassword = remember; }
    // 32 lower-case hex digits of the password's MD5, or empty. Never log it.
    std::string password() const { return m_password; }
    void setPassword(std::string digest);
    bool autoLogin() const { return m_autoLogin; }
    void setAutoLogin(bool autoLogin) { m_autoLogin = autoLogin; }
    // 1 to 4; any other value is stored as 1.
    int loginStatus() const { return m_loginStatus; }
    void setLoginStatus(int status);
    // Seconds since 1970 (UTC).
    int64_t lastLoginTime() const { return m_lastLoginTime; }
    void setLastLoginTime(int64_t seconds) { m_lastLoginTime = seconds; }

private:
    std::string m_userName;
    bool m_rememberPassword = false;
    std::string m_password;
    bool m_autoLogin = false;
    int m_loginStatus = 1;
    int64_t m_lastLoginTime = 0;
};
