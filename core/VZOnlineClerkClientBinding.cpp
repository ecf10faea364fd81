// The controller's side of the process binding. The client is the guest: a
// bound local process (the host) sends the main window's data-receiving
// window an "OCBIPCCF" confirm with its pid and its window's title; the
// controller keeps them and answers with its own pid and title. Only
// processes of this user reach the window (the copy-data stand-in checks the
// peer's uid), so the confirm's sender is one of the user's own programs.

#include "VZClerkCommands.h"
#include "VZOnlineClerkClient.h"

#include <QString>

namespace {

// The title of a window: at most 255 UTF-16 characters.
constexpr int kMaxWindowNameUnits = 255;

} // namespace

int CVZOnlineClerkClient::onBoundProcessData(const char* bytes, int length)
{
    if (bytes == nullptr || length <= 0) {
        return -1;
    }
    const CVZUserCommand command(bytes, length);
    if (!command.isParsed()) {
        return -1;
    }
    if (!command.hasTag(CVZCMDBindProcessConfirm::kTag)) {
        return 0;
    }
    const CVZCMDBindProcessConfirm confirm(bytes, length);
    if (!confirm.isParsed()) {
        return -2;
    }
    // A title that no window can have, or none: malformed as well, and
    // nothing is changed.
    const QString name = QString::fromUtf8(confirm.windowName().data(), int(confirm.windowName().size()));
    if (name.isEmpty() || name.size() > kMaxWindowNameUnits) {
        return -2;
    }
    m_processBind.setHostPid(int(confirm.processId()));
    m_processBind.setHostWindowName(name.toStdString());

    CVZCMDBindProcessConfirm answer;
    answer.setProcessId(uint32_t(m_processBind.guestPid()));
    answer.setWindowName(m_processBind.guestWindowName());
    const std::vector<uint8_t> encoded = answer.encoded();
    // The answer's fate is not reported: a host that went away binds again.
    m_processBind.sendData(reinterpret_cast<const char*>(encoded.data()), int(encoded.size()));
    m_processBind.setState(3);
    return 0;
}

int CVZOnlineClerkClient::sendToBoundProcess(const char* bytes, int length)
{
    return m_processBind.sendData(bytes, length);
}
