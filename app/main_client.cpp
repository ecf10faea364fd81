// KWZKF: the program a clerk runs, every window real and no test driver.

#include "VZClientRun.h"
#include "VZMemory.h"
#include "VZRealWindows.h"

int main(int argc, char** argv)
{
    vzplat::useHugePageAllocator(argv);
    vzapp::SVZClientWindows windows;
    vzapp::useRealWindows(windows);
    return vzapp::runClient(argc, argv, windows);
}
