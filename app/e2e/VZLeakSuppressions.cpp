// The sanitizer builds of kwzkf_e2e: what the system libraries under the
// windows keep until the process ends (the platform plug-ins, the tray's
// D-Bus connection, WebKit) is no leak of ours.
extern "C" const char* __lsan_default_suppressions();

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libqoffscreen.so\nleak:libqxcb.so\nleak:libQt5Gui.so\nleak:libQt5Core.so\nleak:libQt5XcbQpa."
           "so\n"
           "leak:libQt5DBus.so\nleak:libdbus-1.so\nleak:libQt5WebKit.so\n";
}
