// KWZKF: the program a clerk runs. It carries no test driver. Until the
// windows are built it runs with the headless stand-ins, which record what
// the core shows.

#include "VZClientRun.h"
#include "VZStandInWindows.h"

int main(int argc, char** argv)
{
    vzapp::SVZClientWindows windows;
    vzapp::useStandInWindows(windows);
    return vzapp::runClient(argc, argv, windows);
}
