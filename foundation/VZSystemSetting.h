#pragma once
// Every setting the clerk can change in the settings window, the send-key
// menu and the conversation-handling prompt, as one plain value. The
// controller builds it from the configuration and applies an edited copy
// back; the object itself reads and writes nothing. Byte flags: 0 off, any
// other value on. Texts are UTF-8.

#include "VZUIBase.h"

#include <cstdint>
#include <string>

class CVZSystemSetting : public vzuibase::CVZObject
{
public:
    // A reminder event: sound file, sound on, remind window on.
    struct SVZRemindEvent
    {
        std::string soundPath;
        uint8_t soundEnabled = 1;
        uint8_t remindWin = 1;
    };

    CVZSystemSetting() = default;
    ~CVZSystemSetting() override = default;
    // Copied by value between the controller and the settings window.
    CVZSystemSetting(const CVZSystemSetting& other);
    CVZSystemSetting& operator=(const CVZSystemSetting& other);

    void setStartWithWindows(uint8_t value) { m_startWithWindows = value; }
    uint8_t startWithWindows() const { return m_startWithWindows; }
    void setWindowOnTop(uint8_t value) { m_windowOnTop = value; }
    uint8_t windowOnTop() const { return m_windowOnTop; }
    void setCtrlEnter(uint8_t value) { m_ctrlEnter = value; }
    uint8_t ctrlEnter() const { return m_ctrlEnter; }
    void setSoundRemindMsg(uint8_t value) { m_soundRemindMsg = value; }
    uint8_t soundRemindMsg() const { return m_soundRemindMsg; }
    void setDialogRemindNewMsg(uint8_t value) { m_dialogRemindNewMsg = value; }
    uint8_t dialogRemindNewMsg() const { return m_dialogRemindNewMsg; }
    void setDialogRemindVisitorOnline(uint8_t value) { m_dialogRemindVisitorOnline = value; }
    uint8_t dialogRemindVisitorOnline() const { return m_dialogRemindVisitorOnline; }
    void setRemindClassification(uint8_t value) { m_remindClassification = value; }
    uint8_t remindClassification() const { return m_remindClassification; }
    void setCustomShowMsgHotKey(uint8_t value) { m_customShowMsgHotKey = value; }
    uint8_t customShowMsgHotKey() const { return m_customShowMsgHotKey; }
    void setShowMsgKeyCode(uint16_t value) { m_showMsgKeyCode = value; }
    uint16_t showMsgKeyCode() const { return m_showMsgKeyCode; }
    void setShowMsgKeyMod(uint16_t value) { m_showMsgKeyMod = value; }
    uint16_t showMsgKeyMod() const { return m_showMsgKeyMod; }
    void setCustomCatchScreenHotKey(uint8_t value) { m_customCatchScreenHotKey = value; }
    uint8_t customCatchScreenHotKey() const { return m_customCatchScreenHotKey; }
    void setCatchScreenKeyCode(uint16_t value) { m_catchScreenKeyCode = value; }
    uint16_t catchScreenKeyCode() const { return m_catchScreenKeyCode; }
    void setCatchScreenKeyMod(uint16_t value) { m_catchScreenKeyMod = value; }
    uint16_t catchScreenKeyMod() const { return m_catchScreenKeyMod; }
    void setCatchScreenHotKeyString(std::string value) { m_catchScreenHotKeyString = std::move(value); }
    std::string catchScreenHotKeyString() const { return m_catchScreenHotKeyString; }
    void setLoginedAutoRunClerk(uint8_t value) { m_loginedAutoRunClerk = value; }
    uint8_t loginedAutoRunClerk() const { return m_loginedAutoRunClerk; }

    void setMessageSoundPath(std::string value) { m_message.soundPath = std::move(value); }
    std::string messageSoundPath() const { return m_message.soundPath; }
    void setMessageSoundEnabled(uint8_t value) { m_message.soundEnabled = value; }
    uint8_t messageSoundEnabled() const { return m_message.soundEnabled; }
    void setMessageRemindWin(uint8_t value) { m_message.remindWin = value; }
    uint8_t messageRemindWin() const { return m_message.remindWin; }

    void setDialogueSoundPath(std::string value) { m_dialogue.soundPath = std::move(value); }
    std::string dialogueSoundPath() const { return m_dialogue.soundPath; }
    void setDialogueSoundEnabled(uint8_t value) { m_dialogue.soundEnabled = value; }
    uint8_t dialogueSoundEnabled() const { return m_dialogue.soundEnabled; }
    void setDialogueRemindWin(uint8_t value) { m_dialogue.remindWin = value; }
    uint8_t dialogueRemindWin() const { return m_dialogue.remindWin; }

    void setSignInSoundPath(std::string value) { m_signIn.soundPath = std::move(value); }
    std::string signInSoundPath() const { return m_signIn.soundPath; }
    void setSignInSoundEnabled(uint8_t value) { m_signIn.soundEnabled = value; }
    uint8_t signInSoundEnabled() const { return m_signIn.soundEnabled; }
    void setSignInRemindWin(uint8_t value) { m_signIn.remindWin = value; }
    uint8_t signInRemindWin() const { return m_signIn.remindWin; }

    void setReceiveFileSoundPath(std::string value) { m_receiveFile.soundPath = std::move(value); }
    std::string receiveFileSoundPath() const { return m_receiveFile.soundPath; }
    void setReceiveFileSoundEnabled(uint8_t value) { m_receiveFile.soundEnabled = value; }
    uint8_t receiveFileSoundEnabled() const { return m_receiveFile.soundEnabled; }
    void setReceiveFileRemindWin(uint8_t value) { m_receiveFile.remindWin = value; }
    uint8_t receiveFileRemindWin() const { return m_receiveFile.remindWin; }

    void setTransferSoundPath(std::string value) { m_transfer.soundPath = std::move(value); }
    std::string transferSoundPath() const { return m_transfer.soundPath; }
    void setTransferSoundEnabled(uint8_t value) { m_transfer.soundEnabled = value; }
    uint8_t transferSoundEnabled() const { return m_transfer.soundEnabled; }
    void setTransferRemindWin(uint8_t value) { m_transfer.remindWin = value; }
    uint8_t transferRemindWin() const { return m_transfer.remindWin; }

private:
    void copyFrom(const CVZSystemSetting& other);

    uint8_t m_startWithWindows = 0;
    uint8_t m_windowOnTop = 1;
    uint8_t m_ctrlEnter = 1;
    uint8_t m_soundRemindMsg = 1;
    uint8_t m_dialogRemindNewMsg = 0;
    uint8_t m_dialogRemindVisitorOnline = 1;
    uint8_t m_remindClassification = 0;
    uint8_t m_customShowMsgHotKey = 0;
    uint16_t m_showMsgKeyCode = 0;
    uint16_t m_showMsgKeyMod = 0;
    uint8_t m_customCatchScreenHotKey = 0;
    uint16_t m_catchScreenKeyCode = 0;
    uint16_t m_catchScreenKeyMod = 0;
    std::string m_catchScreenHotKeyString;
    uint8_t m_loginedAutoRunClerk = 1;
    SVZRemindEvent m_message;
    SVZRemindEvent m_dialogue;
    SVZRemindEvent m_signIn;
    SVZRemindEvent m_receiveFile;
    SVZRemindEvent m_transfer;
};
