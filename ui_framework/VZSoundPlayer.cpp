#include "VZSoundPlayer.h"

#include "VZTimer.h"

#include <QAudioDeviceInfo>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSoundEffect>
#include <QStandardPaths>
#include <QUrl>

#include <cstring>

namespace {
IVZSoundPlayer* g_installedSoundPlayer = nullptr;

VZSoundReport& soundReport()
{
    static VZSoundReport report;
    return report;
}

void reportSoundFault(const QString& line)
{
    qWarning().noquote() << line;
    if (soundReport())
        soundReport()(line);
}

quint32 littleEndian32(const char* bytes)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    return quint32(b[0]) | quint32(b[1]) << 8 | quint32(b[2]) << 16 | quint32(b[3]) << 24;
}

quint16 littleEndian16(const char* bytes)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    return quint16(b[0] | b[1] << 8);
}

} // namespace

struct CVZMultimediaSoundPlayer::Impl
{
    // Fires once kStartBoundMs after a play that waits for its sound.
    class CStartBound : public CVZTimer
    {
    public:
        explicit CStartBound(Impl* owner) : m_owner(owner) {}
        void onTimer() override
        {
            stop();
            m_owner->boundRunning = false;
            m_owner->checkStarted();
        }

    private:
        Impl* m_owner;
    };

    QSoundEffect effect;
    OutputCheck hasOutput;
    QString why;
    CStartBound startBound{this};
    bool boundRunning = false;
    bool loadedSinceBound = false;
    bool reportedFile = false;
    bool reportedSilent = false;
    bool reportedSounding = false;

    void reportFileOnce(const QString& path)
    {
        if (reportedFile)
            return;
        reportedFile = true;
        reportSoundFault(
            QStringLiteral("sound: Qt Multimedia could not play %1 (this is not reported again)").arg(path));
    }

    void reportSilentOnce(const QString& reason)
    {
        if (reportedSilent)
            return;
        reportedSilent = true;
        reportSoundFault(QStringLiteral("sound: the reminders are silent: %1 (this is not reported again)")
                             .arg(why.isEmpty() ? reason : why + QStringLiteral(", and ") + reason));
    }

    void reportSoundingOnce()
    {
        if (why.isEmpty() || reportedSounding || reportedSilent)
            return;
        reportedSounding = true;
        reportSoundFault(QStringLiteral("sound: %1: the reminders play through Qt Multimedia").arg(why));
    }

    // A play whose sound is not loaded within the bound never starts: the
    // sound server Qt Multimedia waits for does not answer.
    void checkStarted()
    {
        if (!loadedSinceBound && effect.status() != QSoundEffect::Ready) {
            reportSilentOnce(QStringLiteral("Qt Multimedia did not start playing %1 within %2 s")
                                 .arg(effect.source().toLocalFile())
                                 .arg(kStartBoundMs / 1000));
        }
    }
};

bool CVZMultimediaSoundPlayer::isWholeWave(const QString& path)
{
    // A regular file only: a FIFO would hold the GUI thread at its opening.
    QFile file(path);
    if (!QFileInfo(path).isFile() || file.size() > kMaxFileBytes || !file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    char header[12];
    if (file.read(header, 12) != 12 || std::memcmp(header, "RIFF", 4) != 0 ||
        std::memcmp(header + 8, "WAVE", 4) != 0)
        return false;
    bool format = false;
    for (qint64 at = 12; at + 8 <= size;) {
        char chunk[8];
        if (!file.seek(at) || file.read(chunk, 8) != 8)
            return false;
        const qint64 length = littleEndian32(chunk + 4);
        const qint64 body = at + 8;
        if (body + length > size)
            return false; // cut off: Qt's loader would wait for the rest
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            char fmt[16];
            if (length < 16 || file.read(fmt, 16) != 16)
                return false;
            const quint16 kind = littleEndian16(fmt);
            const quint16 channels = littleEndian16(fmt + 2);
            const quint32 rate = littleEndian32(fmt + 4);
            const quint16 bits = littleEndian16(fmt + 14);
            format = (kind == 1 || kind == 3 || kind == 0xfffe) && channels > 0 && rate > 0 && bits > 0 &&
                     bits % 8 == 0;
            if (!format)
                return false;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            return format && length > 0;
        }
        at = body + length + (length & 1);
    }
    return false;
}

CVZMultimediaSoundPlayer::CVZMultimediaSoundPlayer(OutputCheck hasOutput, QString why)
    : m_impl(std::make_unique<Impl>())
{
    Impl* impl = m_impl.get();
    impl->why = std::move(why);
    impl->hasOutput = hasOutput ? std::move(hasOutput) : [] {
        return !QAudioDeviceInfo::availableDevices(QAudio::AudioOutput).isEmpty();
    };
    // Only whole WAV files reach the effect: an error is the sound output's.
    QObject::connect(&impl->effect, &QSoundEffect::statusChanged, &impl->effect, [impl]() {
        if (impl->effect.status() == QSoundEffect::Ready) {
            impl->loadedSinceBound = true;
            impl->reportSoundingOnce();
        }
        if (impl->effect.status() == QSoundEffect::Error)
            impl->reportSilentOnce(
                QStringLiteral("Qt Multimedia could not play %1").arg(impl->effect.source().toLocalFile()));
    });
}

CVZMultimediaSoundPlayer::~CVZMultimediaSoundPlayer() = default;

bool CVZMultimediaSoundPlayer::play(const QString& path)
{
    const QFileInfo file(path);
    if (!file.isFile())
        return false;
    if (!isWholeWave(file.absoluteFilePath())) {
        m_impl->reportFileOnce(file.absoluteFilePath());
        return true;
    }
    if (!m_impl->hasOutput()) {
        m_impl->reportSilentOnce(QStringLiteral("Qt Multimedia finds no sound output device"));
        return true;
    }
    m_impl->effect.stop();
    m_impl->effect.setSource(QUrl::fromLocalFile(file.absoluteFilePath()));
    m_impl->effect.play();
    // Counted from the first sound that waits, not postponed by the next.
    if (!m_impl->reportedSilent && !m_impl->boundRunning && m_impl->effect.status() != QSoundEffect::Ready) {
        m_impl->loadedSinceBound = false;
        m_impl->boundRunning = m_impl->startBound.start(kStartBoundMs);
    }
    return true;
}

void CVZMultimediaSoundPlayer::stop()
{
    m_impl->effect.stop();
}

struct CVZCommandSoundPlayer::Impl
{
    QStringList commands;
    Fallback makeFallback;
    std::unique_ptr<IVZSoundPlayer> fallback;
    bool fallbackMade = false;
    QString program;
    bool lookedUp = false;
    bool reported = false;
    std::unique_ptr<QProcess> process;

    void reportOnce(const QString& what, const char* outcome = "the client stays silent")
    {
        if (reported)
            return;
        reported = true;
        reportSoundFault(QStringLiteral("sound: %1 (%2; this is not reported again)")
                             .arg(what, QString::fromUtf8(outcome)));
    }

    // The player of a desktop without a sound command, or null.
    IVZSoundPlayer* fallbackPlayer()
    {
        if (!fallbackMade) {
            fallbackMade = true;
            if (makeFallback)
                fallback = makeFallback(noCommand());
        }
        return fallback.get();
    }

    QString noCommand() const
    {
        return QStringLiteral("no sound command found (%1)").arg(commands.join(", "));
    }

    const QString& findProgram()
    {
        if (!lookedUp) {
            lookedUp = true;
            for (const QString& command : commands) {
                program = QFileInfo(command).isAbsolute() ? command : QStandardPaths::findExecutable(command);
                if (!program.isEmpty() && QFileInfo(program).isExecutable())
                    break;
                program.clear();
            }
        }
        return program;
    }

    void end()
    {
        if (!process)
            return;
        // Ended on purpose: its exit is no failure.
        process->disconnect();
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(1000);
        }
        process.reset();
    }
};

CVZCommandSoundPlayer::CVZCommandSoundPlayer(const QStringList& commands, Fallback fallback)
    : m_impl(std::make_unique<Impl>())
{
    m_impl->commands = commands;
    m_impl->makeFallback = std::move(fallback);
}

CVZCommandSoundPlayer::~CVZCommandSoundPlayer()
{
    m_impl->end();
}

QStringList CVZCommandSoundPlayer::defaultCommands()
{
    return {QStringLiteral("paplay"), QStringLiteral("pw-play"), QStringLiteral("aplay")};
}

CVZCommandSoundPlayer::Fallback CVZCommandSoundPlayer::multimediaFallback()
{
    return [](const QString& why) -> std::unique_ptr<IVZSoundPlayer> {
        return std::make_unique<CVZMultimediaSoundPlayer>(CVZMultimediaSoundPlayer::OutputCheck(), why);
    };
}

bool CVZCommandSoundPlayer::play(const QString& path)
{
    const QFileInfo file(path);
    if (!file.isFile())
        return false;
    const QString& program = m_impl->findProgram();
    if (program.isEmpty()) {
        // The fallback says how the sounds sound, once it knows.
        if (IVZSoundPlayer* fallback = m_impl->fallbackPlayer())
            return fallback->play(file.filePath());
        m_impl->reportOnce(m_impl->noCommand());
        return true;
    }
    m_impl->end();
    m_impl->process = std::make_unique<QProcess>();
    QProcess* process = m_impl->process.get();
    Impl* impl = m_impl.get();
    const QString target = file.absoluteFilePath();
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [impl, program](QProcess::ProcessError error) {
                         if (error == QProcess::FailedToStart)
                             impl->reportOnce(QStringLiteral("%1 did not start").arg(program));
                     });
    QObject::connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), process,
                     [impl, program, target](int code, QProcess::ExitStatus status) {
                         if (status != QProcess::NormalExit || code != 0)
                             impl->reportOnce(QStringLiteral("%1 could not play %2").arg(program, target));
                     });
    // Its complaints would repeat at every sound; the one report is ours.
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start(program, {target});
    return true;
}

void CVZCommandSoundPlayer::stop()
{
    m_impl->end();
    if (m_impl->fallback)
        m_impl->fallback->stop();
}

bool CVZCommandSoundPlayer::canPlay()
{
    if (!m_impl->findProgram().isEmpty())
        return true;
    IVZSoundPlayer* fallback = m_impl->fallbackPlayer();
    return fallback != nullptr && fallback->canPlay();
}

bool CVZRecordingSoundPlayer::play(const QString& path)
{
    if (checkFiles && !QFileInfo(path).isFile())
        return false;
    played.push_back(path);
    return true;
}

IVZSoundPlayer& vzSoundPlayer()
{
    if (g_installedSoundPlayer)
        return *g_installedSoundPlayer;
    static CVZCommandSoundPlayer player;
    return player;
}

void setSoundReport(VZSoundReport value)
{
    soundReport() = std::move(value);
}

IVZSoundPlayer* setSoundPlayer(IVZSoundPlayer* player)
{
    IVZSoundPlayer* previous = g_installedSoundPlayer;
    g_installedSoundPlayer = player;
    return previous;
}
