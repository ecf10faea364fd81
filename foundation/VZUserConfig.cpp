#include "VZUserConfig.h"

#include "VZAppFolders.h"
#include "VZConfigText.h"

CVZUserConfig g_userConfig;

namespace {

using C = CVZUserConfig;

const char kDefaultFace[] = "宋体";
// The UTF-8 face name is stored in at most 63 bytes.
constexpr size_t kFaceBytes = 63;

// Keys with a plain bool field, in the order they are read.
struct SVZBoolKey
{
    const char* key;
    bool (C::*get)() const;
    void (C::*set)(bool);
};

const SVZBoolKey kBoolKeysFirst[] = {
    {"WindowOnTop", &C::windowOnTop, &C::setWindowOnTop},
    {"AutoUpdate", &C::autoUpdate, &C::setAutoUpdate},
    {"CustomShowMsgHotKey", &C::customShowMsgHotKey, &C::setCustomShowMsgHotKey},
};

const SVZBoolKey kBoolKeysAfterHotKeys[] = {
    {"CtrlEnter", &C::ctrlEnter, &C::setCtrlEnter},
    {"SoundRemindMsg", &C::soundRemindMsg, &C::setSoundRemindMsg},
    {"SoundRemindVoiceCall", &C::soundRemindVoiceCall, &C::setSoundRemindVoiceCall},
    {"SoundRemindVideoCall", &C::soundRemindVideoCall, &C::setSoundRemindVideoCall},
    {"SoundRemindContactOnline", &C::soundRemindContactOnline, &C::setSoundRemindContactOnline},
    {"DialogRemindColleagueOnline", &C::dialogRemindColleagueOnline, &C::setDialogRemindColleagueOnline},
    {"DialogRemindBuddyOnline", &C::dialogRemindBuddyOnline, &C::setDialogRemindBuddyOnline},
    {"DialogRemindVisitorOnline", &C::dialogRemindVisitorOnline, &C::setDialogRemindVisitorOnline},
    {"DialogRemindNewMsg", &C::dialogRemindNewMsg, &C::setDialogRemindNewMsg},
    {"DialogRemindVisitorWindow", &C::dialogRemindVisitorWindow, &C::setDialogRemindVisitorWindow},
};

const SVZBoolKey kRemindKeys[] = {
    {"IsRemindVistorIncoming", &C::remindVisitorIncoming, &C::setRemindVisitorIncoming},
    {"IsRemindVisitorViewPage", &C::remindVisitorViewPage, &C::setRemindVisitorViewPage},
    {"IsRemindClassification", &C::remindClassification, &C::setRemindClassification},
    {"isRemindVisitorClicked", &C::remindVisitorClicked, &C::setRemindVisitorClicked},
};

const char kLoginedAutoRunClerk[] = "ZJLoginedAutoRunClerk";
const char kCatchScreenHotKeyString[] = "CatchScreenHotKeyString";

// Sound path keys and default file names of the reminder events that have keys
// (message, dialogue, sign-in, received file, transfer).
const char* const kSoundPathKeys[] = {"ReceiveMessageSoundPath", "DialogueMessageSoundPath", "SiginSoundPath",
                                      "ReceiveFileSoundPath", "TransferSoundPath"};
const char* const kSoundFiles[] = {"message.wav", "dialogue.wav", "online.wav", "receivedfile.wav",
                                   "transfer.wav"};

// Switch keys of the reminder events (index as above); the received-file
// event has none.
struct SVZRemindKeys
{
    int event;
    const char* soundKey;
    const char* windowKey;
};

const SVZRemindKeys kRemindSwitchKeys[] = {
    {0, "IsEnabledMessageSound", "IsMessageRemindWin"},
    {1, "IsEnabledDialogueSound", "IsDialogueRemindWin"},
    {2, "IsEnabledSigninSound", "IsSigninRemindWin"},
    {4, "IsEnabledTransferSound", "IsTransferRemindWin"},
};

const char* const kFontEffectKeys[] = {"FontBold", "FontItalic", "FontUnderline", "FontStrikeOut"};
const uint32_t kFontEffectBits[] = {SVZChatFont::kBold, SVZChatFont::kItalic, SVZChatFont::kUnderline,
                                    SVZChatFont::kStrikeOut};

// 16-bit key codes and modifiers: set only from a non-empty stored text.
void readKeyCode(CVZUserConfigDB& db, const char* key, uint16_t& out)
{
    const std::string text = db.getValue(key);
    if (!text.empty())
        out = static_cast<uint16_t>(static_cast<unsigned>(vzconfig::atoiText(text)));
}

} // namespace

CVZUserConfig::CVZUserConfig() = default;

CVZUserConfig::~CVZUserConfig() = default;

void CVZUserConfig::setUser(std::string account)
{
    m_userName = std::move(account);
    userFolders(m_userName);
    load();
}

void CVZUserConfig::setDefaults()
{
    m_windowOnTop = true;
    m_autoUpdate = true;
    m_customShowMsgHotKey = false;
    m_customCatchScreenHotKey = false;
    m_ctrlEnter = true;
    m_soundRemindMsg = true;
    m_soundRemindVoiceCall = true;
    m_soundRemindVideoCall = true;
    m_soundRemindContactOnline = true;
    m_dialogRemindColleagueOnline = false;
    m_dialogRemindBuddyOnline = false;
    m_dialogRemindVisitorOnline = true;
    m_dialogRemindNewMsg = false;
    m_dialogRemindVisitorWindow = true;
    m_nameDisplayMode = 0;
    m_remindVisitorIncoming = true;
    m_remindVisitorViewPage = true;
    m_remindClassification = false;
    m_remindVisitorClicked = true;
    m_catchScreenHotKeyString.clear();
    m_loginedAutoRunClerk = true;
    const std::string sounds = soundFolder();
    for (int i = 0; i < kRemindCount; ++i) {
        m_reminds[i].soundPath = sounds + kSoundFiles[i];
        m_reminds[i].soundEnabled = true;
        m_reminds[i].remindWindow = true;
    }
    m_chatFont = SVZChatFont();
    m_chatFont.size = SVZChatFont::kSize;
    m_chatFont.mask = SVZChatFont::kMask;
}

void CVZUserConfig::load()
{
    CVZUserConfigDB& db = m_database;
    auto readBools = [&](const auto& keys) {
        for (const SVZBoolKey& key : keys) {
            bool value = (this->*key.get)();
            db.getBool(key.key, &value);
            (this->*key.set)(value);
        }
    };

    db.open();
    db.createSchema();
    setDefaults();
    readBools(kBoolKeysFirst);
    readKeyCode(db, "ShowMsgKeyCode", m_showMsgKeyCode);
    readKeyCode(db, "ShowMsgKeyMod", m_showMsgKeyMod);
    db.getBool("CustomCatchScreenHotKey", &m_customCatchScreenHotKey);
    readKeyCode(db, "CatchScreenKeyCode", m_catchScreenKeyCode);
    readKeyCode(db, "CatchScreenKeyMod", m_catchScreenKeyMod);
    readBools(kBoolKeysAfterHotKeys);
    readBools(kRemindKeys);
    db.getBool(kLoginedAutoRunClerk, &m_loginedAutoRunClerk);
    for (const SVZRemindKeys& keys : kRemindSwitchKeys) {
        db.getBool(keys.soundKey, &m_reminds[keys.event].soundEnabled);
        db.getBool(keys.windowKey, &m_reminds[keys.event].remindWindow);
    }
    for (int i = 0; i < kRemindCount; ++i) {
        std::string path = db.getValue(kSoundPathKeys[i]);
        if (!path.empty())
            m_reminds[i].soundPath = std::move(path);
    }
    m_catchScreenHotKeyString = db.getValue(kCatchScreenHotKeyString);

    m_chatFont.faceName = vzconfig::limitUtf16Units(db.getValue("FontName"), SVZChatFont::kFaceUnits);
    if (m_chatFont.faceName.empty())
        m_chatFont.faceName = kDefaultFace;
    int height = SVZChatFont::kDefaultHeight;
    db.getInt("FontSize", &height);
    m_chatFont.height = height;
    int color = 0;
    db.getInt("FontColor", &color);
    m_chatFont.textColor = static_cast<uint32_t>(color);
    for (int i = 0; i < 4; ++i) {
        bool on = false;
        db.getBool(kFontEffectKeys[i], &on);
        if (on)
            m_chatFont.effects |= kFontEffectBits[i];
    }
    db.getInt("NameDisplayMode", &m_nameDisplayMode);
    db.close();
}

void CVZUserConfig::save()
{
    CVZUserConfigDB& db = m_database;
    auto writeBools = [&](const auto& keys) {
        for (const SVZBoolKey& key : keys)
            db.setInt(key.key, (this->*key.get)() ? 1 : 0);
    };

    db.open();
    db.createSchema();
    writeBools(kBoolKeysFirst);
    db.setInt("ShowMsgKeyCode", m_showMsgKeyCode);
    db.setInt("ShowMsgKeyMod", m_showMsgKeyMod);
    db.setInt("CustomCatchScreenHotKey", m_customCatchScreenHotKey ? 1 : 0);
    db.setInt("CatchScreenKeyCode", m_catchScreenKeyCode);
    db.setInt("CatchScreenKeyMod", m_catchScreenKeyMod);
    writeBools(kBoolKeysAfterHotKeys);
    writeBools(kRemindKeys);
    db.setValue(kCatchScreenHotKeyString, m_catchScreenHotKeyString);
    db.setInt(kLoginedAutoRunClerk, m_loginedAutoRunClerk ? 1 : 0);
    for (int i = 0; i < kRemindCount; ++i)
        db.setValue(kSoundPathKeys[i], m_reminds[i].soundPath);
    for (const SVZRemindKeys& keys : kRemindSwitchKeys) {
        db.setInt(keys.soundKey, m_reminds[keys.event].soundEnabled ? 1 : 0);
        db.setInt(keys.windowKey, m_reminds[keys.event].remindWindow ? 1 : 0);
    }
    db.setValue("FontName", vzconfig::limitUtf8Bytes(m_chatFont.faceName, kFaceBytes));
    db.setInt("FontSize", m_chatFont.height);
    db.setInt("FontColor", static_cast<int>(m_chatFont.textColor));
    for (int i = 0; i < 4; ++i)
        db.setInt(kFontEffectKeys[i], (m_chatFont.effects & kFontEffectBits[i]) != 0 ? 1 : 0);
    db.close();
}

void CVZUserConfig::saveInt(const char* key, int value)
{
    if (key == nullptr)
        return;
    m_database.open();
    m_database.setInt(key, value);
    m_database.close();
}

void CVZUserConfig::setShowDepartment(bool show)
{
    m_showDepartment = show;
    saveInt("ShowDepartment", show ? 1 : 0);
}

void CVZUserConfig::setShowOfflineContact(bool show)
{
    m_showOfflineContact = show;
    saveInt("ShowOfflineContact", show ? 1 : 0);
}

void CVZUserConfig::setNameDisplayMode(int mode)
{
    m_nameDisplayMode = mode;
    saveInt("NameDisplayMode", mode);
}

std::string CVZUserConfig::contactRemindKey(CVZContact::SVZContactKey key)
{
    const char* prefix = key.kind == 2   ? "IsDGRemind_"
                         : key.kind == 4 ? "IsTempDGRemind_"
                                         : "IsContactRemind_";
    return prefix + vzconfig::decimal(key.id);
}

bool CVZUserConfig::contactRemind(CVZContact::SVZContactKey key)
{
    bool remind = true;
    m_database.open();
    m_database.getBool(contactRemindKey(key), &remind);
    m_database.close();
    return remind;
}

void CVZUserConfig::setContactRemind(CVZContact::SVZContactKey key, bool remind)
{
    m_database.open();
    m_database.setInt(contactRemindKey(key), remind ? 1 : 0);
    m_database.close();
}
