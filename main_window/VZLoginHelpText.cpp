#include "VZLoginHelpText.h"

#include "VZScriptText.h"

namespace {

QString loginHelpUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

} // namespace

QString CVZLoginHelpText::codePage(int errorCode, uint16_t messagePort)
{
    // "UDP" and the port stay on one line.
    const QString udpPort = QStringLiteral("UDP&nbsp;%1").arg(messagePort);
    const QString contactUs = tr("如以上方法不能解决问题，请联系我们的技术服务工程师");
    switch (errorCode) {
    case LoginErrorWrongPassword:
        return QStringLiteral("%1:1<br/>%2.<br/><br/>%3:<br/><ul><li>%4.</li></ul><br/>%5.")
            .arg(tr("错误代码"), tr("该问题可能是密码不正确引起"), tr("解决方案如下"),
                 tr("请确认您的密码是否输入正确"), contactUs);
    case LoginErrorServerUnreachable:
        return QStringLiteral("%1:3<br/>%2.<br/><br/>%3:<br/><ul><li>%4.</li></ul><br/>%5.")
            .arg(tr("错误代码"), tr("登录客服服务器失败"), tr("解决方案如下"),
                 tr("请联系你们的网络管理员，确认路由器是否开通了%1端口，如果没有，路由器端口设置开通%1端口;"
                    "退出Tavril重新登录即可解决问题")
                     .arg(udpPort),
                 contactUs);
    case LoginErrorNetwork:
        return QStringLiteral("%1:5<br/>%2.<br/><br/>%3:<br/><ul><li>%4.</li><li>%5.</li></ul><br/>%6.")
            .arg(tr("错误代码"), tr("登录客服服务器失败"), tr("解决方案如下"),
                 tr("请确认您的电脑网络是否正常"),
                 tr("设置DNS为114.114.114.114;退出Tavril重新登录即可解决问题"), contactUs);
    default:
        return QString();
    }
}

QString CVZLoginHelpText::noEnterprisePage(int errorCode, const std::string& enterpriseUrl,
                                           const std::string& userCentreUrl)
{
    const QString link = QStringLiteral("<a href=\"%1\">%2</a>,")
                             .arg(htmlAttributeEscaped(loginHelpUtf8(enterpriseUrl)),
                                  htmlEscaped(loginHelpUtf8(userCentreUrl)));
    return QStringLiteral("%1:%2<br/>%3.<br/><br/>%4:<br/><ul><li>")
               .arg(tr("错误代码"), QString::number(errorCode), tr("对不起，非企业账号无法登录"),
                    tr("解决方案如下")) +
           tr("登录用户中心") + link + tr("并【创建企业】") +
           QStringLiteral("</li><li>%1</li></ul><br/>%2.")
               .arg(tr("添加“Tavril”应用"), tr("如以上方法不能解决问题，请联系我们的技术服务工程师"));
}
