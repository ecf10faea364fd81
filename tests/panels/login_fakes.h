#pragma once
// The login window's handler as the tests see it: records every call the
// window makes and answers with the addresses a test sets. And a fixture
// with the window, its recording handler and a manual clock for the
// automatic sign-in.

#include "VZDialogInterfaces.h"
#include "VZLoginPanel.h"
#include "VZMessageWindow.h"
#include "VZOnlineClerkLoginWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vztest {

struct SLoginCall
{
    std::string account;
    std::string password;
    int state = 0;
    bool remember = false;
    bool autoLogin = false;
};

class CLoginRecordingHandler : public IVZOnlineClerkLoginDialogHandler
{
public:
    int login(std::string account, std::string password, int state, bool rememberPassword,
              bool autoLogin) override
    {
        logins.push_back({std::move(account), std::move(password), state, rememberPassword, autoLogin});
        return 0;
    }
    int cancelLogin() override
    {
        ++cancels;
        return 0;
    }
    int closeLogin() override
    {
        ++closes;
        return 0;
    }
    std::string signUpUrl() override { return signUp; }
    std::string findPasswordUrl() override { return findPassword; }
    std::string contactSupportUrl() override { return contactSupport; }
    std::string enterpriseUrl() override { return enterprise; }
    std::string userCenterPageUrl() override { return userCentre; }
    int forgetAccount(std::string account) override
    {
        forgotten.push_back(std::move(account));
        return 0;
    }

    std::vector<SLoginCall> logins;
    int cancels = 0;
    int closes = 0;
    std::vector<std::string> forgotten;
    std::string signUp;
    std::string findPassword;
    std::string contactSupport;
    std::string enterprise;
    std::string userCentre;
};

inline SVZUserLoginInfo savedAccount(const std::string& name, bool remember, bool autoLogin, int status = 1,
                                     const std::string& digest = std::string())
{
    SVZUserLoginInfo row;
    row.setUserName(name);
    row.setRememberPassword(remember);
    row.setAutoLogin(autoLogin);
    row.setLoginStatus(status);
    row.setPassword(digest);
    return row;
}

class LoginWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        clock = std::make_unique<vzplat::ManualTimerClock>();
        window = std::make_unique<CVZOnlineClerkLoginWindow>();
        handler = new CLoginRecordingHandler;
        handler->setDialog(window.get());
        window->setHandler(handler); // owned by the window
    }
    void TearDown() override
    {
        window.reset();
        clock.reset();
    }

    CVZLoginPanel& panel() { return *window->loginPanel(); }
    QComboBox& accountBox() { return *panel().accountBox(); }
    QLineEdit& passwordEdit() { return *panel().passwordEdit(); }

    std::unique_ptr<vzplat::ManualTimerClock> clock;
    std::unique_ptr<CVZOnlineClerkLoginWindow> window;
    CLoginRecordingHandler* handler = nullptr; // owned by the window
};

} // namespace vztest
