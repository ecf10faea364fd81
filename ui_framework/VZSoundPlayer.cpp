#include "VZSoundPlayer.h"

#include <QDebug>
#include <QFileInfo>
#include <QProcess>
#include <QSoundEffect>
#include <QStandardPaths>
#include <QUrl>

namespace {
IVZSoundPlayer* g_installedSoundPlayer = nullptr;
}

struct CVZMultimediaSoundPlayer::Impl
{
    QSoundEffect effect;
};

CVZMultimediaSoundPlayer::CVZMultimediaSoundPlayer() : m_impl(std::make_unique<Impl>())
{
}

CVZMultimediaSoundPlayer::~CVZMultimediaSoundPlayer() = default;

bool CVZMultimediaSoundPlayer::play(const QString& path)
{
    const QFileInfo file(path);
    if (!file.isFile())
        return false;
    m_impl->effect.stop();
    m_impl->effect.setSource(QUrl::fromLocalFile(file.absoluteFilePath()));
    m_impl->effect.play();
    return true;
}

void CVZMultimediaSoundPlayer::stop()
{
    m_impl->effect.stop();
}

struct CVZCommandSoundPlayer::Impl
{
    QStringList commands;
    QString program;
    bool lookedUp = false;
    bool reported = false;
    std::unique_ptr<QProcess> process;

    void reportOnce(const QString& what)
    {
        if (reported)
            return;
        reported = true;
        qWarning().noquote() << "sound:" << what << "(the client stays silent; this is not reported again)";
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

CVZCommandSoundPlayer::CVZCommandSoundPlayer(const QStringList& commands) : m_impl(std::make_unique<Impl>())
{
    m_impl->commands = commands;
}

CVZCommandSoundPlayer::~CVZCommandSoundPlayer()
{
    m_impl->end();
}

QStringList CVZCommandSoundPlayer::defaultCommands()
{
    return {QStringLiteral("paplay"), QStringLiteral("pw-play"), QStringLiteral("aplay")};
}

bool CVZCommandSoundPlayer::play(const QString& path)
{
    const QFileInfo file(path);
    if (!file.isFile())
        return false;
    const QString& program = m_impl->findProgram();
    if (program.isEmpty()) {
        m_impl->reportOnce(QStringLiteral("no sound command found (%1)").arg(m_impl->commands.join(", ")));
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
}

bool CVZCommandSoundPlayer::canPlay()
{
    return !m_impl->findProgram().isEmpty();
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

IVZSoundPlayer* setSoundPlayer(IVZSoundPlayer* player)
{
    IVZSoundPlayer* previous = g_installedSoundPlayer;
    g_installedSoundPlayer = player;
    return previous;
}
