// Draws the information screen's status line as the real host paints it, one
// picture per caption: info_status OUTDIR caption... -> OUTDIR/0.png, 1.png, ...
// The GUI test compares the program's screen against these to read the line.
#include <QApplication>
#include <QDir>
#include <cstdio>

#include "qt/screen_window.h"
#include "real_game.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    if (argc < 3) {
        std::fprintf(stderr, "usage: info_status OUTDIR caption...\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);

    RealGame game;
    vl::QtHost& host = game.host;
    vl::Desktop& desk = game.desk;
    if (!game.loadBackground()) {
        std::fprintf(stderr, "info_status: the background picture never arrived\n");
        return 1;
    }
    host.dispatch([&] { desk.open("info"); });
    vl::Screen& info = desk.screen("info");
    for (int i = 2; i < argc; ++i) {
        host.dispatch([&] {
            info.setHeight(7890);
            info["Label10"].setCaption(argv[i]);
        });
        QCoreApplication::processEvents();
        const vl::Rect r = info["Label10"].bounds();
        const QRect px(r.left / vl::kTwipsPerPixel, r.top / vl::kTwipsPerPixel, r.width / vl::kTwipsPerPixel,
                       r.height / vl::kTwipsPerPixel);
        if (!host.windowOf(info)->grab(px).save(out + "/" + QString::number(i - 2) + ".png")) return 1;
    }
    return 0;
}
