#include "VZRegisterBridge.h"

CVZRegisterBridge::CVZRegisterBridge(SHandlers handlers, QObject* parent)
    : QObject(parent), m_handlers(std::move(handlers))
{
}

void CVZRegisterBridge::openLoginWindow(const QString& account, const QString& password)
{
    ++m_calls;
    if (m_handlers.openLogin)
        m_handlers.openLogin(account, password);
}

void CVZRegisterBridge::copyClerkCode(const QString& code)
{
    ++m_calls;
    if (m_handlers.copyCode)
        m_handlers.copyCode(code);
}

void CVZRegisterBridge::exitRegisterWindow()
{
    ++m_calls;
    if (m_handlers.exit)
        m_handlers.exit();
}
