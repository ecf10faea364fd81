// KWZKF: the program a clerk runs, with its windows and no test driver. The
// windows not built yet are the headless stand-ins.

#include "VZClientRun.h"
#include "VZRealWindows.h"

int main(int argc, char** argv)
{
    vzapp::SVZClientWindows windows;
    vzapp::useRealWindows(windows);
    return vzapp::runClient(argc, argv, windows);
}
