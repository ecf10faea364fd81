#include "VZSoundPlayer.h"

#include <QFileInfo>
#include <QSoundEffect>
#include <QUrl>

namespace {
IVZSoundPlayer* g_installed = nullptr;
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

bool CVZRecordingSoundPlayer::play(const QString& path)
{
    if (checkFiles && !QFileInfo(path).isFile())
        return false;
    played.push_back(path);
    return true;
}

IVZSoundPlayer& vzSoundPlayer()
{
    if (g_installed)
        return *g_installed;
    static CVZMultimediaSoundPlayer player;
    return player;
}

IVZSoundPlayer* setSoundPlayer(IVZSoundPlayer* player)
{
    IVZSoundPlayer* previous = g_installed;
    g_installed = player;
    return previous;
}
