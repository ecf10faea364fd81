#pragma once
// The sign-up page for a new account: the news window specialised, modal,
// with a script bridge "objectWin" (CVZRegisterBridge) through which the page
// hands a new account back to the login window. The bridge is given only to
// a page whose origin is exactly the https sign-up address's (scheme, host,
// port); every other page, frame or redirect target gets none, and each new
// document starts without it. Deletes itself when closed. GUI thread only.

#include "VZConsultInformationWidget.h"
#include "VZRegisterBridge.h"

#include <QPointer>

class CVZRegisterWidget : public CVZConsultInformationWidget
{
    Q_OBJECT

public:
    static constexpr int kWidth = 642;
    static constexpr int kHeight = 534;
    // Longer texts from the page are refused.
    static constexpr int kMaxPageTextChars = 256;
    static constexpr const char* kBridgeName = "objectWin";

    explicit CVZRegisterWidget(QWidget* parent = nullptr);
    ~CVZRegisterWidget() override;

    // Loads the sign-up address (already encoded) and makes it the only
    // origin that gets the bridge; an http address gets none.
    void load(const QString& url) override;

    // The bridge of the current page; null when the page has none.
    CVZRegisterBridge* bridge() const { return m_bridge; }

signals:
    void signalRegisterAccount(const QString& account, const QString& password);

public slots:
    void openLoginWindow(const QString& account, const QString& password);
    void exitRegisterWindow();
    void copyClerkCode(const QString& code);
    void addObjectToJs();

private:
    QUrl m_signUpOrigin; // empty: no page gets the bridge
    QPointer<CVZRegisterBridge> m_bridge;
};
