#pragma once
// Settings of the signed-in clerk, kept in "配置.db" in the user's folder:
// window and update switches, hot keys, send key, sound and dialog reminders,
// the chat input font, list options, five reminder events and the remind flag
// of each contact. GUI thread only.

#include "VZConfigBase.h"
#include "VZContact.h"
#include "VZSqliteDB.h"

#include <cstdint>
#include <string>
#include <utility>

// Character format of the chat input (the members the rich edit uses).
struct SVZChatFont
{
    static constexpr uint32_t kSize = 116;
    // size, colour, face, bold, italic, underline, strike-out
    static constexpr uint32_t kMask = 0xE000000F;
    static constexpr uint32_t kBold = 1;
    static constexpr uint32_t kItalic = 2;
    static constexpr uint32_t kUnderline = 4;
    static constexpr uint32_t kStrikeOut = 8;
    // Further mask bits: the fields below that a chat message carries.
    static constexpr uint32_t kMaskWeight = 0x00400000;
    static constexpr uint32_t kMaskCharSet = 0x08000000;
    static constexpr uint32_t kMaskFace = 0x20000000;
    static constexpr uint32_t kMaskColor = 0x40000000;
    static constexpr uint32_t kMaskSize = 0x80000000;
    static constexpr int kDefaultHeight = 180; // twips (9 points)
    static constexpr int kFaceUnits = 31;      // UTF-16 units of the face name

    uint32_t size = 0;
    uint32_t mask = 0;
    uint32_t effects = 0;
    int32_t height = 0;     // twips
    uint32_t textColor = 0; // 0x00BBGGRR
    std::string faceName;   // UTF-8
    uint16_t weight = 0;    // 400 normal, 700 bold
    uint8_t charSet = 0;
    uint8_t underlineType = 0; // 1 single line
};

// Sound and pop-up of one reminder event.
struct SVZRemindSetting
{
    std::string soundPath; // UTF-8
    bool soundEnabled = false;
    bool remindWindow = false;
};

class CVZUserConfig : public CVZConfigBase
{
public:
    CVZUserConfig();
    ~CVZUserConfig() override;
    CVZUserConfig(const CVZUserConfig&) = delete;
    CVZUserConfig& operator=(const CVZUserConfig&) = delete;

    // Makes the account's folders (userFolders) and loads its settings.
    void setUser(std::string account);
    std::string userName() const { return m_userName; }

    // Defaults first, then every stored key over them.
    void load() override;
    void save() override;
    void setDefaults();

    // Callers read or overwrite the whole record, then save().
    SVZChatFont* chatFont() { return &m_chatFont; }

    void saveInt(const char* key, int value);
    // Stored at once.
    void setShowDepartment(bool show);
    void setShowOfflineContact(bool show);
    void setNameDisplayMode(int mode);
    // True unless the contact's flag was stored as 0.
    bool contactRemind(CVZContact::SVZContactKey key);
    void setContactRemind(CVZContact::SVZContactKey key, bool remind);
    // "IsDGRemind_<id>" (kind 2), "IsTempDGRemind_<id>" (kind 4), else "IsContactRemind_<id>".
    static std::string contactRemindKey(CVZContact::SVZContactKey key);

    bool windowOnTop() const { return m_windowOnTop; }
    bool autoUpdate() const { return m_autoUpdate; }
    bool customShowMsgHotKey() const { return m_customShowMsgHotKey; }
    uint16_t showMsgKeyCode() const { return m_showMsgKeyCode; }
    uint16_t showMsgKeyMod() const { return m_showMsgKeyMod; }
    bool customCatchScreenHotKey() const { return m_customCatchScreenHotKey; }
    uint16_t catchScreenKeyCode() const { return m_catchScreenKeyCode; }
    uint16_t catchScreenKeyMod() const { return m_catchScreenKeyMod; }
    bool ctrlEnter() const { return m_ctrlEnter; }
    bool soundRemindMsg() const { return m_soundRemindMsg; }
    bool soundRemindVoiceCall() const { return m_soundRemindVoiceCall; }
    bool soundRemindVideoCall() const { return m_soundRemindVideoCall; }
    bool soundRemindContactOnline() const { return m_soundRemindContactOnline; }
    bool dialogRemindColleagueOnline() const { return m_dialogRemindColleagueOnline; }
    bool dialogRemindBuddyOnline() const { return m_dialogRemindBuddyOnline; }
    bool dialogRemindVisitorOnline() const { return m_dialogRemindVisitorOnline; }
    bool dialogRemindNewMsg() const { return m_dialogRemindNewMsg; }
    bool dialogRemindVisitorWindow() const { return m_dialogRemindVisitorWindow; }
    bool showDepartment() const { return m_showDepartment; }
    bool showOfflineContact() const { return m_showOfflineContact; }
    int nameDisplayMode() const { return m_nameDisplayMode; }
    bool remindVisitorIncoming() const { return m_remindVisitorIncoming; }
    bool remindVisitorViewPage() const { return m_remindVisitorViewPage; }
    bool remindClassification() const { return m_remindClassification; }
    bool remindVisitorClicked() const { return m_remindVisitorClicked; }
    std::string catchScreenHotKeyString() const { return m_catchScreenHotKeyString; }
    bool loginedAutoRunClerk() const { return m_loginedAutoRunClerk; }
    const SVZRemindSetting& messageRemind() const { return m_reminds[kMessage]; }
    const SVZRemindSetting& dialogueRemind() const { return m_reminds[kDialogue]; }
    const SVZRemindSetting& signinRemind() const { return m_reminds[kSignin]; }
    const SVZRemindSetting& receiveFileRemind() const { return m_reminds[kReceiveFile]; }
    const SVZRemindSetting& transferRemind() const { return m_reminds[kTransfer]; }

    // Store only; save() persists them.
    void setWindowOnTop(bool on) { m_windowOnTop = on; }
    void setAutoUpdate(bool on) { m_autoUpdate = on; }
    void setCustomShowMsgHotKey(bool on) { m_customShowMsgHotKey = on; }
    void setShowMsgKeyCode(uint16_t code) { m_showMsgKeyCode = code; }
    void setShowMsgKeyMod(uint16_t mod) { m_showMsgKeyMod = mod; }
    void setCustomCatchScreenHotKey(bool on) { m_customCatchScreenHotKey = on; }
    void setCatchScreenKeyCode(uint16_t code) { m_catchScreenKeyCode = code; }
    void setCatchScreenKeyMod(uint16_t mod) { m_catchScreenKeyMod = mod; }
    void setCtrlEnter(bool on) { m_ctrlEnter = on; }
    void setSoundRemindMsg(bool on) { m_soundRemindMsg = on; }
    void setSoundRemindVoiceCall(bool on) { m_soundRemindVoiceCall = on; }
    void setSoundRemindVideoCall(bool on) { m_soundRemindVideoCall = on; }
    void setSoundRemindContactOnline(bool on) { m_soundRemindContactOnline = on; }
    void setDialogRemindColleagueOnline(bool on) { m_dialogRemindColleagueOnline = on; }
    void setDialogRemindBuddyOnline(bool on) { m_dialogRemindBuddyOnline = on; }
    void setDialogRemindVisitorOnline(bool on) { m_dialogRemindVisitorOnline = on; }
    void setDialogRemindNewMsg(bool on) { m_dialogRemindNewMsg = on; }
    void setRemindVisitorIncoming(bool on) { m_remindVisitorIncoming = on; }
    void setRemindVisitorViewPage(bool on) { m_remindVisitorViewPage = on; }
    void setDialogRemindVisitorWindow(bool on) { m_dialogRemindVisitorWindow = on; }
    void setRemindClassification(bool on) { m_remindClassification = on; }
    void setRemindVisitorClicked(bool on) { m_remindVisitorClicked = on; }
    void setCatchScreenHotKeyString(std::string text) { m_catchScreenHotKeyString = std::move(text); }
    void setLoginedAutoRunClerk(bool on) { m_loginedAutoRunClerk = on; }
    void setMessageSoundPath(std::string path) { m_reminds[kMessage].soundPath = std::move(path); }
    void setMessageSoundEnabled(bool on) { m_reminds[kMessage].soundEnabled = on; }
    void setMessageRemindWin(bool on) { m_reminds[kMessage].remindWindow = on; }
    void setDialogueSoundPath(std::string path) { m_reminds[kDialogue].soundPath = std::move(path); }
    void setDialogueSoundEnabled(bool on) { m_reminds[kDialogue].soundEnabled = on; }
    void setDialogueRemindWin(bool on) { m_reminds[kDialogue].remindWindow = on; }
    void setSigninSoundPath(std::string path) { m_reminds[kSignin].soundPath = std::move(path); }
    void setSigninSoundEnabled(bool on) { m_reminds[kSignin].soundEnabled = on; }
    void setSigninRemindWin(bool on) { m_reminds[kSignin].remindWindow = on; }
    void setReceiveFileSoundPath(std::string path) { m_reminds[kReceiveFile].soundPath = std::move(path); }
    void setReceiveFileSoundEnabled(bool on) { m_reminds[kReceiveFile].soundEnabled = on; }
    void setReceiveFileRemindWin(bool on) { m_reminds[kReceiveFile].remindWindow = on; }
    void setTransferSoundPath(std::string path) { m_reminds[kTransfer].soundPath = std::move(path); }
    void setTransferSoundEnabled(bool on) { m_reminds[kTransfer].soundEnabled = on; }
    void setTransferRemindWin(bool on) { m_reminds[kTransfer].remindWindow = on; }

private:
    enum
    {
        kMessage,
        kDialogue,
        kSignin,
        kReceiveFile,
        kTransfer,
        kRemindCount
    };

    SVZChatFont m_chatFont;
    CVZUserConfigDB m_database;
    std::string m_userName;
    bool m_windowOnTop = false;
    bool m_autoUpdate = false;
    bool m_customShowMsgHotKey = false;
    uint16_t m_showMsgKeyCode = 0;
    uint16_t m_showMsgKeyMod = 0;
    bool m_customCatchScreenHotKey = false;
    uint16_t m_catchScreenKeyCode = 0;
    uint16_t m_catchScreenKeyMod = 0;
    bool m_ctrlEnter = false;
    bool m_soundRemindMsg = false;
    bool m_soundRemindVoiceCall = false;
    bool m_soundRemindVideoCall = false;
    bool m_soundRemindContactOnline = false;
    bool m_dialogRemindColleagueOnline = false;
    bool m_dialogRemindBuddyOnline = false;
    bool m_dialogRemindVisitorOnline = false;
    bool m_dialogRemindNewMsg = false;
    bool m_dialogRemindVisitorWindow = false;
    bool m_showDepartment = false;
    bool m_showOfflineContact = false;
    int m_nameDisplayMode = 0;
    bool m_remindVisitorIncoming = false;
    bool m_remindVisitorViewPage = false;
    bool m_remindClassification = false;
    bool m_remindVisitorClicked = false;
    std::string m_catchScreenHotKeyString;
    bool m_loginedAutoRunClerk = false;
    SVZRemindSetting m_reminds[kRemindCount];
};

// The signed-in clerk's settings, built before main.
extern CVZUserConfig g_userConfig;
