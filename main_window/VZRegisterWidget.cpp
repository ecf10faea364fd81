#include "VZRegisterWidget.h"

#include "VZRegisterBridge.h"
#include "VZTitleBar.h"
#include "VZWebPage.h"

#include <QApplication>
#include <QClipboard>
#include <QDebug>
#include <QWebFrame>
#include <QWebView>

namespace {

// Text a page may hand to the client: bounded, one line, no control
// characters.
bool acceptablePageText(const QString& text)
{
    if (text.size() > CVZRegisterWidget::kMaxPageTextChars)
        return false;
    for (const QChar c : text) {
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph || category == QChar::Other_Format)
            return false;
    }
    return true;
}

} // namespace

CVZRegisterWidget::CVZRegisterWidget(QWidget* parent) : CVZConsultInformationWidget(parent)
{
    setObjectName(QStringLiteral("signUpWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::ApplicationModal);
    const QString title = tr("Tavril用户注册");
    setWindowTitle(title);
    m_titleBar->setTitleText(title);
    m_titleBar->setButtonFlags(m_titleBar->buttonFlags() &
                               ~(CVZTitleBar::kMinimize | CVZTitleBar::kMaximize));
    connect(m_page->mainFrame(), &QWebFrame::javaScriptWindowObjectCleared, this,
            &CVZRegisterWidget::addObjectToJs);
    resize(kWidth, kHeight);
}

CVZRegisterWidget::~CVZRegisterWidget() = default;

void CVZRegisterWidget::load(const QString& url)
{
    if (url.isEmpty() || !m_view)
        return;
    const QUrl address = QUrl::fromEncoded(url.toUtf8());
    m_signUpOrigin =
        address.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? address : QUrl();
    if (m_signUpOrigin.isEmpty())
        qWarning() << "sign-up page: not https, the page gets no script bridge";
    qInfo().noquote() << "sign-up page:" << vzweb::loggableUrl(address);
    m_page->openAddress(address);
}

void CVZRegisterWidget::addObjectToJs()
{
    if (!m_view)
        return;
    QWebFrame* frame = m_page->mainFrame();
    if (m_signUpOrigin.isEmpty() || !vzweb::sameOrigin(frame->url(), m_signUpOrigin))
        return;
    if (!m_bridge) {
        CVZRegisterBridge::SHandlers handlers;
        handlers.openLogin = [this](const QString& account, const QString& password) {
            openLoginWindow(account, password);
        };
        handlers.copyCode = [this](const QString& code) { copyClerkCode(code); };
        handlers.exit = [this] { exitRegisterWindow(); };
        m_bridge = new CVZRegisterBridge(std::move(handlers), this);
    }
    frame->addToJavaScriptWindowObject(QString::fromLatin1(kBridgeName), m_bridge);
}

void CVZRegisterWidget::openLoginWindow(const QString& account, const QString& password)
{
    if (!acceptablePageText(account) || !acceptablePageText(password)) {
        qWarning() << "sign-up page: account refused (too long or control characters)";
        return;
    }
    emit signalRegisterAccount(account, password);
    close();
}

void CVZRegisterWidget::exitRegisterWindow()
{
    close();
}

void CVZRegisterWidget::copyClerkCode(const QString& code)
{
    if (code.isEmpty())
        return;
    if (!acceptablePageText(code)) {
        qWarning() << "sign-up page: code not copied (too long or control characters)";
        return;
    }
    QApplication::clipboard()->setText(code, QClipboard::Clipboard);
}
