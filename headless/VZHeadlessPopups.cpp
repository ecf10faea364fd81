#include "VZHeadlessPopups.h"

#include "VZHeadlessRecorder.h"
#include "VZSystemSetting.h"

// ---- settings window ----

CVZHeadlessSettingWindow::CVZHeadlessSettingWindow() : m_control("settings", this)
{
}

CVZHeadlessSettingWindow::~CVZHeadlessSettingWindow() = default;

IVZSystemSettingWindowHandler* CVZHeadlessSettingWindow::settingHandler() const
{
    return dynamic_cast<IVZSystemSettingWindowHandler*>(handler());
}

int CVZHeadlessSettingWindow::setSystemSetting(const CVZSystemSetting& setting)
{
    m_setting = std::make_unique<CVZSystemSetting>(setting);
    CVZHeadlessRecorder::instance().record(
        "settings", "setSystemSetting",
        "loginedAutoRunClerk=" + std::to_string(setting.loginedAutoRunClerk() ? 1 : 0) +
            ", ctrlEnter=" + std::to_string(setting.ctrlEnter() ? 1 : 0));
    return 0;
}

int CVZHeadlessSettingWindow::clickOk()
{
    IVZSystemSettingWindowHandler* target = settingHandler();
    if (target == nullptr || !m_setting)
        return -1;
    target->apply(*m_setting);
    return target->closed();
}

int CVZHeadlessSettingWindow::clickCancel()
{
    IVZSystemSettingWindowHandler* target = settingHandler();
    return target != nullptr ? target->closed() : -1;
}

// ---- visitor-arrival box ----

CVZHeadlessVisitorInBox::CVZHeadlessVisitorInBox() : m_control("visitorBox", this)
{
}

TVZVisitorInNotifyBoxHandler* CVZHeadlessVisitorInBox::boxHandler() const
{
    return dynamic_cast<TVZVisitorInNotifyBoxHandler*>(handler());
}

int CVZHeadlessVisitorInBox::setVisitor(TVZVisitorRefer visitor)
{
    CVZHeadlessRecorder::instance().record("visitorBox", "setVisitor", describeKey(visitor->key()));
    m_visitor = visitor;
    return 0;
}

int CVZHeadlessVisitorInBox::reserved(int value)
{
    CVZHeadlessRecorder::instance().record("visitorBox", "reserved", std::to_string(value));
    return 0;
}

int CVZHeadlessVisitorInBox::clickInvite()
{
    TVZVisitorInNotifyBoxHandler* target = boxHandler();
    return target != nullptr ? target->invite(m_visitor) : -1;
}

int CVZHeadlessVisitorInBox::clickChat()
{
    TVZVisitorInNotifyBoxHandler* target = boxHandler();
    return target != nullptr ? target->directChat(m_visitor) : -1;
}

int CVZHeadlessVisitorInBox::clickClose()
{
    TVZVisitorInNotifyBoxHandler* target = boxHandler();
    return target != nullptr ? target->closed() : -1;
}

// ---- message-remind box ----

CVZHeadlessRemindBox::CVZHeadlessRemindBox() : m_control("remindBox", this)
{
}

IVZMessageRemindBoxHandler* CVZHeadlessRemindBox::boxHandler() const
{
    return dynamic_cast<IVZMessageRemindBoxHandler*>(handler());
}

int CVZHeadlessRemindBox::setMessage(TVZContactRefer sender, int kind, std::string text)
{
    CVZHeadlessRecorder::instance().record("remindBox", "setMessage",
                                           describeKey(sender->key()) + ", " + std::to_string(kind) + ", " +
                                               quoted(text));
    m_sender = sender;
    return 0;
}

int CVZHeadlessRemindBox::clickOpen()
{
    IVZMessageRemindBoxHandler* target = boxHandler();
    return target != nullptr ? target->openChat(TVZVisitorRefer(m_sender)) : -1;
}

int CVZHeadlessRemindBox::clickIgnore()
{
    IVZMessageRemindBoxHandler* target = boxHandler();
    return target != nullptr ? target->ignore(TVZVisitorRefer(m_sender)) : -1;
}

vzuibase::CVZDialogBase* createHeadlessSettingWindow()
{
    return new CVZHeadlessSettingWindow;
}

vzuibase::CVZDialogBase* createHeadlessVisitorInBox()
{
    return new CVZHeadlessVisitorInBox;
}

vzuibase::CVZDialogBase* createHeadlessRemindBox()
{
    return new CVZHeadlessRemindBox;
}
