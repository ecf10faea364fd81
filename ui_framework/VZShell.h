#pragma once
// The desktop shell seen by the windows: open a link, open a file, show a
// file in its folder, start a program. Everything that leaves the client to
// the desktop goes through the process-wide shell, so that tests install a
// recording one and no browser or file manager starts.
//
// Programs are started with argument lists, never through a shell, and
// detached. Only http and https links reach the browser (the check is made
// here and again in openUrl of VZUIUtility.h). GUI thread.

#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <vector>

class IVZShell
{
public:
    virtual ~IVZShell() = default;
    // False when refused (not http/https) or when nothing could be started.
    virtual bool openUrl(const QUrl& url) = 0;
    virtual bool openFile(const QString& path) = 0;
    // Shows the file selected in the file manager, else opens its folder.
    virtual bool showInFolder(const QString& path) = 0;
    virtual bool startProgram(const QString& program, const QStringList& arguments) = 0;
};

// The real desktop: xdg-open for links and files (a browser program found on
// the path when no handler is registered), the file manager's ShowItems call
// over D-Bus for "show in folder", QProcess::startDetached for programs. A
// desktop without xdg-open can open no file or folder: the first such request
// tells the clerk in a box (through the modal runner), later ones fail quietly.
class CVZDesktopShell : public IVZShell
{
public:
    bool openUrl(const QUrl& url) override;
    bool openFile(const QString& path) override;
    bool showInFolder(const QString& path) override;
    bool startProgram(const QString& program, const QStringList& arguments) override;

private:
    // Shared with a file manager's late answer.
    std::shared_ptr<bool> m_toldNoOpener = std::make_shared<bool>(false);
};

// Records every request and starts nothing. openUrl refuses what the desktop
// shell refuses; each call answers `answer` otherwise.
class CVZRecordingShell : public IVZShell
{
public:
    struct Call
    {
        QString what; // "openUrl", "openFile", "showInFolder", "startProgram"
        QString target;
        QStringList arguments;
    };

    bool openUrl(const QUrl& url) override;
    bool openFile(const QString& path) override;
    bool showInFolder(const QString& path) override;
    bool startProgram(const QString& program, const QStringList& arguments) override;

    std::vector<Call> calls;
    bool answer = true;
};

// The process-wide shell; a CVZDesktopShell until one is installed.
IVZShell& vzShell();
// Installs a shell (nullptr restores the desktop one) and returns the previous
// installed one. The caller keeps ownership and uninstalls it before deleting it.
IVZShell* setShell(IVZShell* shell);

// Installs a shell for the lifetime of the scope.
class CVZShellScope
{
public:
    explicit CVZShellScope(IVZShell& shell) : m_previous(setShell(&shell)) {}
    ~CVZShellScope() { setShell(m_previous); }
    CVZShellScope(const CVZShellScope&) = delete;
    CVZShellScope& operator=(const CVZShellScope&) = delete;

private:
    IVZShell* m_previous;
};
