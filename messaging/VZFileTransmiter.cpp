#include "VZFileTransmiter.h"

#include "VZMessageWindow.h"

CVZFileTransmiter::~CVZFileTransmiter() = default;

std::string CVZFileTransmiter::fileName() const
{
    // Paths here are POSIX paths; a Windows-style one still splits at its backslashes.
    const size_t cut = m_path.find_last_of("/\\");
    return cut == std::string::npos ? m_path : m_path.substr(cut + 1);
}

uint64_t CVZFileTransmiter::totalSize() const
{
    return 0;
}

uint64_t CVZFileTransmiter::doneSize() const
{
    return 0;
}

std::string CVZFileTransmiter::bareFileName(const std::string& name)
{
    const size_t cut = name.find_last_of("/\\");
    std::string bare = cut == std::string::npos ? name : name.substr(cut + 1);
    if (bare.empty() || bare == "." || bare == ".." || bare.find('\0') != std::string::npos) {
        return std::string();
    }
    return bare;
}

int32_t CVZFileTransmiter::nowSeconds()
{
    return static_cast<int32_t>(vzplat::utcMilliseconds() / 1000);
}

void CVZFileTransmiter::updateSpeed(uint64_t done)
{
    const int32_t elapsed = nowSeconds() - m_startTime;
    if (elapsed >= 1) {
        m_speed = static_cast<int32_t>(done / static_cast<uint64_t>(elapsed));
    }
}

void CVZFileCallTimer::onTimer()
{
    if (m_once) {
        stop();
    }
    // The call may delete this timer's owner, and with it this timer.
    std::function<void()> call = m_call;
    call();
}
