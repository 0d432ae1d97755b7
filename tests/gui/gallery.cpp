// Draws screens of the game on the real host and saves each window as a PNG,
// to look at what the players see: gallery OUTDIR name[:ms[:control]] ...
// Each screen opens alone, runs for ms milliseconds of real time, and is saved;
// a named control (a hidden result box, say) is made visible first.
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>

#include "qt/screen_window.h"
#include "real_game.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    if (argc < 3) {
        std::fprintf(stderr, "usage: gallery OUTDIR name[:ms] ...\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);

    RealGame game;
    vl::QtHost& host = game.host;
    vl::Desktop& desk = game.desk;
    for (int i = 2; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        const QString name = arg.section(':', 0, 0);
        const int ms = arg.contains(':') ? arg.section(':', 1, 1).toInt() : 300;
        if (!desk.find(name.toStdString())) continue;
        // The title menu loads the shared background the others show.
        if (name != "main" && desk.sharedPicture.empty()) game.loadBackground();
        host.dispatch([&] { desk.open(name.toStdString()); });
        if (const QString shown = arg.section(':', 2, 2); !shown.isEmpty())
            host.dispatch([&] { desk.screen(name.toStdString())[shown.toStdString()].setVisible(true); });
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
        for (vl::Screen* s : desk.openScreens()) {
            if (auto* w = host.windowOf(*s)) w->grab().save(out + "/" + QString(arg).replace(QChar(0x3a), QChar(0x2d)) + ".png");
        }
        while (!desk.openScreens().empty()) host.dispatch([&] { desk.close(*desk.openScreens().back()); });
        QCoreApplication::processEvents();
    }
    return 0;
}
