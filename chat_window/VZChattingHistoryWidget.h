#pragma once
// The page "聊天记录" of the frequent-content tabs: the service's chat-history
// page of the current visitor in a web view without a context menu. The view
// carries the guarded page of every embedded page (CVZWebPage): links out of
// the service's origin and new windows go to the system browser, and only on
// a click of the clerk; certificates are verified with the HTTP layer's extra
// CA file; no Referer leaves for another origin. Only http and https
// addresses are loaded; any other address (a local file, a script) leaves the
// view as it was. The address carries the session's token: it is logged only
// masked. Owned by its Qt parent (the tabs). GUI thread only.

#include <QFrame>
#include <QString>

class CVZWebPage;
class QUrl;
class QWebView;

class CVZChattingHistoryWidget : public QFrame
{
    Q_OBJECT

public:
    explicit CVZChattingHistoryWidget(QWidget* parent = nullptr);
    ~CVZChattingHistoryWidget() override = default;

    static CVZChattingHistoryWidget* create(QWidget* parent) { return new CVZChattingHistoryWidget(parent); }

    // Stores the address and loads it (again, when it is the same as before).
    void setHistoryUrl(const QString& url);
    QString historyUrl() const { return m_url; }

    QWebView* webView() const { return m_webView; }
    CVZWebPage* page() const { return m_page; }

private slots:
    void openNewLinks(const QUrl& url);

private:
    QWebView* m_webView;
    CVZWebPage* m_page; // child of this widget, shown by the view
    QString m_url;
};
