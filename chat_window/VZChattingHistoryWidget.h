#pragma once
// The page "聊天记录" of the frequent-content tabs: the service's chat-history
// page of the current visitor in a web view without a context menu. Only
// http and https addresses are loaded; any other address (a local file, a
// script) leaves the view as it was. Owned by its Qt parent (the tabs).
// GUI thread only.

#include <QFrame>
#include <QString>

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

private:
    QWebView* m_webView;
    QString m_url;
};
