#pragma once
// The script object "objectWin" of the sign-up page: exactly the three calls
// that page makes, nothing else of the window. Texts arriving here come from
// a web page and are checked before they go further (VZRegisterWidget.cpp).
// Every public slot is callable by the page, so the class has no signals and
// no other slots. A child of its window. GUI thread only.

#include <QObject>
#include <QString>

#include <functional>

class CVZRegisterBridge : public QObject
{
    Q_OBJECT

public:
    struct SHandlers
    {
        std::function<void(const QString& account, const QString& password)> openLogin;
        std::function<void(const QString& code)> copyCode;
        std::function<void()> exit;
    };

    CVZRegisterBridge(SHandlers handlers, QObject* parent);
    ~CVZRegisterBridge() override = default;

    // Calls the page made through the object (not visible to the page).
    int callCount() const { return m_calls; }

public slots:
    void openLoginWindow(const QString& account, const QString& password);
    void copyClerkCode(const QString& code);
    void exitRegisterWindow();

private:
    SHandlers m_handlers;
    int m_calls = 0;
};
