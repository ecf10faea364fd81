#include "VZStandInWindows.h"

#include "VZClientRun.h"
#include "VZHeadless.h"
#include "VZHeadlessControlPart.h"
#include "VZHeadlessRecorder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vzapp {

void useStandInWindows(SVZClientWindows& windows)
{
    windows.registerCreators = []() {
        vzheadless::registerHeadlessCreators();
        const char* quiet = std::getenv("KWZKF_HEADLESS_QUIET");
        if (quiet == nullptr || std::strcmp(quiet, "1") != 0)
            CVZHeadlessRecorder::instance().setEcho(stdout);
    };
    windows.deleteClosedWindows = &::deleteClosedWindows;
}

} // namespace vzapp
