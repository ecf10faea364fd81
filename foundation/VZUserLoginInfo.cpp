#include "VZUserLoginInfo.h"

#include <utility>

void SVZUserLoginInfo::setUserName(std::string name)
{
    m_userName = std::move(name);
}

void SVZUserLoginInfo::setPassword(std::string digest)
{
    m_password = std::move(digest);
}

void SVZUserLoginInfo::setLoginStatus(int status)
{
    m_loginStatus = (status >= 1 && status <= 4) ? status : 1;
}
