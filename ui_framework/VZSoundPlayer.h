#pragma once
// Sound output of the client: the reminder sounds (WAV files of the Sound
// folder or the user's own) go through the process-wide player, so that tests
// install a recording one and hear nothing. GUI thread.

#include <QString>
#include <QStringList>

#include <functional>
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

// Plays through QtMultimedia (QSoundEffect). Only a whole PCM WAV file of at
// most kMaxFileBytes is handed to it: Qt's loader waits forever for the rest
// of a cut-off file, and the next sound (or the player's end) would wait for
// the loader on the GUI thread. Another file plays silence; the request is
// still answered true when the file exists. The first such file is logged,
// none after it. Reminders that cannot sound at all are logged once as well,
// in one line with the reason: no sound output device, an error of the sound
// output, or a sound that is still not loaded kStartBoundMs (platform clock)
// after its play, as when no sound server answers. A player that stands in
// for another (`why` says why it plays the sounds) also logs once that the
// reminders play through it, when its first sound has loaded.
class CVZMultimediaSoundPlayer : public IVZSoundPlayer
{
public:
    static constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;
    static constexpr unsigned kStartBoundMs = 10000;
    // Whether the desktop offers a sound output device now.
    using OutputCheck = std::function<bool()>;

    // An empty check asks Qt Multimedia for its output devices.
    explicit CVZMultimediaSoundPlayer(OutputCheck hasOutput = OutputCheck(), QString why = QString());
    ~CVZMultimediaSoundPlayer() override;
    bool play(const QString& path) override;
    void stop() override;

    // A RIFF WAVE file with a PCM (or float) format chunk before a data
    // chunk that the file holds whole, of at most kMaxFileBytes.
    static bool isWholeWave(const QString& path);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// Plays through the desktop's sound command, the first of `commands` found
// (paplay, pw-play, aplay): one process per sound, the file's absolute path
// as an argument of its own, never a shell; a new sound ends the one still
// playing. Nothing is loaded into the client, so a broken sound file or a
// missing sound server cannot block the GUI thread. When no command is found
// the sounds go to the fallback player (Qt Multimedia by default), made at
// the first sound and told why, which says how they sound once it knows;
// without a fallback the player stays silent and logs so once. A command
// that cannot start or ends with an error is logged the first time only. The
// running sound ends with the player.
class CVZCommandSoundPlayer : public IVZSoundPlayer
{
public:
    // Makes the player of a desktop without a sound command, given why it is
    // needed (for its report); an empty function or a null player: none.
    using Fallback = std::function<std::unique_ptr<IVZSoundPlayer>(const QString& why)>;

    // Names are looked up on PATH, absolute paths taken as they are.
    explicit CVZCommandSoundPlayer(const QStringList& commands = defaultCommands(),
                                   Fallback fallback = multimediaFallback());
    ~CVZCommandSoundPlayer() override;
    bool play(const QString& path) override;
    void stop() override;
    bool canPlay() override;

    static QStringList defaultCommands();
    static Fallback multimediaFallback();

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

// Where a player's one report of sounds it cannot play goes besides the
// process's error output (the client: its clerk log); none by default.
using VZSoundReport = std::function<void(const QString& line)>;
void setSoundReport(VZSoundReport report);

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
