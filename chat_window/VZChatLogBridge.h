#pragma once
// The chat log page's script object "objectPreview": exactly the six calls
// the page's lines make, forwarded to the log widget, which checks what
// they carry (a file is opened only when the client recorded it). Every
// public slot is callable by the page, so the class has no signals and no
// other slots; the widget itself is never shown to the page. A child of its
// widget. A call goes to the widget after the page's script returned, in
// the order made: what it opens (the save dialog, a box) never runs inside
// the page's script. GUI thread only.

#include <QObject>
#include <QString>

#include <functional>

class CVZChatingLogWidget;

class CVZChatLogBridge : public QObject
{
    Q_OBJECT

public:
    explicit CVZChatLogBridge(CVZChatingLogWidget* log);
    ~CVZChatLogBridge() override = default;

    // Calls the page made through the object (not visible to the page).
    int callCount() const { return m_calls; }

public slots:
    void receiveFile(int id);
    void saveFileAs(int id);
    void cancelFileTransmit(int id);
    void previewImg(const QString& src);
    void openCurrentFile(const QString& path);
    void openCurrentFolder(const QString& path);

protected:
    // The page may call any slot, QObject's deleteLater among them: a
    // deferred delete is dropped, and the bridge goes only with its widget.
    bool event(QEvent* event) override;

private:
    void later(std::function<void()> call);

    CVZChatingLogWidget* m_log; // the parent
    int m_calls = 0;
};
