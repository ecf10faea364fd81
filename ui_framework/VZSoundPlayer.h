#pragma once
// Sound output of the client: the reminder sounds (WAV files of the Sound
// folder or the user's own) go through the process-wide player, so that tests
// install a recording one and hear nothing. GUI thread.

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class IVZSoundPlayer
{
public:
    virtual ~IVZSoundPlayer() = default;
    // Plays the file once, replacing what this player was playing. False when
    // the file is missing (nothing is played).
    virtual bool play(const QString& path) = 0;
    virtual void stop() = 0;
    // False when this player can make no sound at all (no sound command on
    // this desktop): a clerk who asks to hear a sound is told.
    virtual bool canPlay() { return true; }
};

// Plays through QtMultimedia (QSoundEffect). A file that cannot be decoded
// plays silence; the request is still answered true when the file exists.
class CVZMultimediaSoundPlayer : public IVZSoundPlayer
{
public:
    CVZMultimediaSoundPlayer();
    ~CVZMultimediaSoundPlayer() override;
    bool play(const QString& path) override;
    void stop() override;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// Plays through the desktop's sound command, the first of `commands` found
// (paplay, pw-play, aplay): one process per sound, the file's absolute path
// as an argument of its own, never a shell; a new sound ends the one still
// playing. Nothing is loaded into the client, so a broken sound file or a
// missing sound server cannot block the GUI thread. When no command is found,
// or a command cannot start or ends with an error, this is logged the first
// time only and the player stays silent. The running sound ends with the
// player.
class CVZCommandSoundPlayer : public IVZSoundPlayer
{
public:
    // Names are looked up on PATH, absolute paths taken as they are.
    explicit CVZCommandSoundPlayer(const QStringList& commands = defaultCommands());
    ~CVZCommandSoundPlayer() override;
    bool play(const QString& path) override;
    void stop() override;
    bool canPlay() override;

    static QStringList defaultCommands();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// Records the paths it was asked to play; plays nothing.
class CVZRecordingSoundPlayer : public IVZSoundPlayer
{
public:
    bool play(const QString& path) override;
    void stop() override { ++stops; }
    bool canPlay() override { return audible; }

    std::vector<QString> played;
    bool audible = true; // canPlay's answer
    int stops = 0;
    // When true, a missing file is refused (and not recorded) as the real
    // player refuses it.
    bool checkFiles = true;
};

// The process-wide player; a CVZCommandSoundPlayer (created on first use)
// until one is installed.
IVZSoundPlayer& vzSoundPlayer();
// Installs a player (nullptr restores the default) and returns the previous
// installed one. The caller keeps ownership.
IVZSoundPlayer* setSoundPlayer(IVZSoundPlayer* player);

class CVZSoundPlayerScope
{
public:
    explicit CVZSoundPlayerScope(IVZSoundPlayer& player) : m_previous(setSoundPlayer(&player)) {}
    ~CVZSoundPlayerScope() { setSoundPlayer(m_previous); }
    CVZSoundPlayerScope(const CVZSoundPlayerScope&) = delete;
    CVZSoundPlayerScope& operator=(const CVZSoundPlayerScope&) = delete;

private:
    IVZSoundPlayer* m_previous;
};
