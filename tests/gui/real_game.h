// The whole game on the real Qt host, for the GUI tools that draw what players see.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <string>

#include "qt/qt_host.h"
#include "runtime/desktop.h"
#include "runtime/texts.h"
#include "shell/registry.h"

struct RealGame {
    vl::QtHost host;
    vl::Desktop desk{host, host.now()};

    // In the session's language, as the program is.
    RealGame() {
        vl::useSessionTexts(host.programDir());
        host.attach(desk);
        vl::addAllScreens(desk);
    }

    // What the title menu's Load does, for tools that open other screens first. The host
    // decodes pictures on a thread of its own; a tool that draws what a player sees waits
    // for it (a few seconds at most), as the player's eye would.
    void loadBackground() {
        const std::string path = host.programDir() + "/fback.jpg";
        if (!host.loadPicture(path)) return;
        desk.sharedPicture = path;
        QElapsedTimer waited;
        waited.start();
        while (!host.picture(path) && waited.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
};
