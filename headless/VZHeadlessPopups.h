#pragma once
// Stand-ins of the settings window and of the two pop-up boxes (visitor
// arrival, message reminder): they record what the core shows and hand the
// clerk's buttons to their handlers. GUI thread only.

#include "VZDialogInterfaces.h"
#include "VZHeadlessControlPart.h"

#include <memory>

class CVZHeadlessSettingWindow : public CVZSystemSettingWindowBase
{
public:
    CVZHeadlessSettingWindow();
    ~CVZHeadlessSettingWindow() override;

    vzuibase::IVZUIControlBase* getUIControl() override { return &m_control; }
    int setSystemSetting(const CVZSystemSetting& setting) override;

    // OK: the edited copy is applied, the send key reread, the window closed.
    int clickOk();
    int clickCancel();
    CVZSystemSetting* setting() { return m_setting.get(); }

private:
    IVZSystemSettingWindowHandler* settingHandler() const;

    CVZHeadlessControlPart m_control;
    std::unique_ptr<CVZSystemSetting> m_setting;
};

class CVZHeadlessVisitorInBox : public CVZVisitorInNotifyBoxBase
{
public:
    CVZHeadlessVisitorInBox();

    vzuibase::IVZUIControlBase* getUIControl() override { return &m_control; }
    int setVisitor(TVZVisitorRefer visitor) override;
    int reserved(int value) override;

    int clickInvite();
    int clickChat();
    int clickClose();

private:
    TVZVisitorInNotifyBoxHandler* boxHandler() const;

    CVZHeadlessControlPart m_control;
    TVZVisitorRefer m_visitor;
};

class CVZHeadlessRemindBox : public CVZMessageRemindBoxBase
{
public:
    CVZHeadlessRemindBox();

    vzuibase::IVZUIControlBase* getUIControl() override { return &m_control; }
    int setMessage(TVZContactRefer sender, int kind, std::string text) override;

    int clickOpen();
    int clickIgnore();

private:
    IVZMessageRemindBoxHandler* boxHandler() const;

    CVZHeadlessControlPart m_control;
    TVZContactRefer m_sender;
};

vzuibase::CVZDialogBase* createHeadlessSettingWindow();
vzuibase::CVZDialogBase* createHeadlessVisitorInBox();
vzuibase::CVZDialogBase* createHeadlessRemindBox();
