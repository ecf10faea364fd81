#pragma once
// The help pages of a failed login (rich text), shared by the login window's
// message page and the main window's error box, so both say the same. The
// addresses are escaped here; the pages carry no other outside text. No
// state; GUI thread.

#include <QCoreApplication>
#include <QString>

#include <cstdint>
#include <string>

// The login-error codes that have their own help page.
enum EVZLoginErrorCode
{
    LoginErrorWrongPassword = 1,
    LoginErrorServerUnreachable = 3,
    LoginErrorNetwork = 5,
};

class CVZLoginHelpText
{
    Q_DECLARE_TR_FUNCTIONS(CVZLoginHelpText)

public:
    // The page of code 1, 3 or 5; empty for any other code. Code 3 names
    // messagePort, the message server's UDP port.
    static QString codePage(int errorCode, uint16_t messagePort);
    // The page of an account of no enterprise: a link to enterpriseUrl whose
    // text is the user centre's address (both UTF-8).
    static QString noEnterprisePage(int errorCode, const std::string& enterpriseUrl,
                                    const std::string& userCentreUrl);
};
