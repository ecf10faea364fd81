// The baseline of bench_startup: a Qt program that does nothing. It makes the
// application object, turns the event loop once and quits, so that what the
// client costs on top of any Qt program can be read beside it.

#include <QCoreApplication>
#include <QTimer>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return app.exec();
}
