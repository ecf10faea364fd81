// The baseline of bench_startup's window part: a Qt Widgets program that
// shows one plain window of the login window's size and waits to be ended,
// so that what the client costs on top of any Qt Widgets program can be read
// beside it.

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.resize(305, 396);
    window.show();
    return app.exec();
}
