#include "VZWebKitAhead.h"

#include "VZChatingLogWidget.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWebFrame>
#include <QWebPage>

#include <functional>
#include <mutex>
#include <thread>

#include <dlfcn.h>

namespace vzwebahead {

namespace {

// The framework is a library the web view links; looked up in the process
// rather than linked, so that a build without it only loses the head start.
using InitCheck = int (*)(int*, char***, void**);

struct SMediaStart
{
    std::thread thread;
    ~SMediaStart()
    {
        if (thread.joinable())
            thread.join();
    }
};

// A zero timer runs when the loop has no other event waiting.
void whenIdle(const std::function<void()>& step)
{
    QTimer::singleShot(0, QCoreApplication::instance(), step);
}

// A page gone with the application's loop at the latest: one outliving it
// would be torn down after the engine.
QPointer<QWebPage> makePage()
{
    QPointer<QWebPage> page = new QWebPage(QCoreApplication::instance());
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, page,
                     [page]() { delete page.data(); });
    return page;
}

void loadTemplate(const std::function<void()>& then)
{
    QPointer<QWebPage> page = makePage();
    QObject::connect(page, &QWebPage::loadFinished, page, [page, then]() {
        whenIdle([page, then]() {
            delete page.data();
            if (then)
                whenIdle(then);
        });
    });
    page->mainFrame()->setUrl(QUrl(QString::fromLatin1(CVZChatingLogWidget::kTemplateUrl)));
}

} // namespace

void startMediaFramework()
{
    static std::once_flag once;
    std::call_once(once, []() {
        const auto init = reinterpret_cast<InitCheck>(::dlsym(RTLD_DEFAULT, "gst_init_check"));
        if (init == nullptr)
            return;
        static SMediaStart start;
        start.thread = std::thread([init]() { init(nullptr, nullptr, nullptr); });
    });
}

void preparePages(std::function<void()> then)
{
    static bool started = false;
    if (started || QCoreApplication::instance() == nullptr)
        return;
    started = true;
    whenIdle([then]() {
        // Made, dropped and loaded in turns of their own: the first making
        // and dropping each take the better part of what one turn may.
        QPointer<QWebPage> first = makePage();
        whenIdle([first, then]() {
            delete first.data();
            whenIdle([then]() { loadTemplate(then); });
        });
    });
}

} // namespace vzwebahead
