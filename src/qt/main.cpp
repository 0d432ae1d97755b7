// vorlane2: opens the logo and runs until the title menu's close box or the credits' END.
#include <QApplication>
#include <QIcon>

#include "qt/fonts.h"
#include "qt/qt_host.h"
#include "shell/registry.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("vorlane2");
    QApplication::setWindowIcon(QIcon(":/pictures/icon"));
    QApplication::setFont(vl::qt::defaultUiFont());
    // Every window is a tool window; the program ends only through End.
    QApplication::setQuitOnLastWindowClosed(false);

    vl::QtHost host;
    vl::Desktop desk(host, host.now());
    host.attach(desk);
    vl::addAllScreens(desk);
    host.start("oxbes");
    if (desk.ended()) return 0;
    return QApplication::exec();
}
