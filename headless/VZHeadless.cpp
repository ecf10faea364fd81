#include "VZHeadless.h"

#include "VZHeadlessLoginWindow.h"
#include "VZHeadlessMainWindow.h"
#include "VZHeadlessPopups.h"
#include "VZHeadlessRecorder.h"
#include "VZHeadlessTrayIcon.h"
#include "VZReminderSound.h"

#include <typeinfo>

namespace vzheadless {

void registerHeadlessCreators()
{
    vzuibase::registerCreator(typeid(CVZOnlineClerkMainDialogBase), &createHeadlessMainWindow);
    vzuibase::registerCreator(typeid(CVZOnlineClerkLoginDialogBase), &createHeadlessLoginWindow);
    vzuibase::registerCreator(typeid(CVZSystemTrayIconBase), &createHeadlessTrayIcon);
    vzuibase::registerCreator(typeid(CVZSystemSettingWindowBase), &createHeadlessSettingWindow);
    vzuibase::registerCreator(typeid(CVZVisitorInNotifyBoxBase), &createHeadlessVisitorInBox);
    vzuibase::registerCreator(typeid(CVZMessageRemindBoxBase), &createHeadlessRemindBox);
    setReminderSoundPlayer([](const std::string& path) {
        CVZHeadlessRecorder::instance().record("sound", "play", quoted(path));
    });
}

} // namespace vzheadless
