#include "VZSystemSetting.h"

CVZSystemSetting::CVZSystemSetting(const CVZSystemSetting& other) : vzuibase::CVZObject()
{
    copyFrom(other);
}

CVZSystemSetting& CVZSystemSetting::operator=(const CVZSystemSetting& other)
{
    if (this != &other) {
        copyFrom(other);
    }
    return *this;
}

void CVZSystemSetting::copyFrom(const CVZSystemSetting& other)
{
    m_startWithWindows = other.m_startWithWindows;
    m_windowOnTop = other.m_windowOnTop;
    m_ctrlEnter = other.m_ctrlEnter;
    m_soundRemindMsg = other.m_soundRemindMsg;
    m_dialogRemindNewMsg = other.m_dialogRemindNewMsg;
    m_dialogRemindVisitorOnline = other.m_dialogRemindVisitorOnline;
    m_remindClassification = other.m_remindClassification;
    m_customShowMsgHotKey = other.m_customShowMsgHotKey;
    m_showMsgKeyCode = other.m_showMsgKeyCode;
    m_showMsgKeyMod = other.m_showMsgKeyMod;
    m_customCatchScreenHotKey = other.m_customCatchScreenHotKey;
    m_catchScreenKeyCode = other.m_catchScreenKeyCode;
    m_catchScreenKeyMod = other.m_catchScreenKeyMod;
    m_catchScreenHotKeyString = other.m_catchScreenHotKeyString;
    m_loginedAutoRunClerk = other.m_loginedAutoRunClerk;
    m_message = other.m_message;
    m_dialogue = other.m_dialogue;
    m_signIn = other.m_signIn;
    m_receiveFile = other.m_receiveFile;
    m_transfer = other.m_transfer;
}
