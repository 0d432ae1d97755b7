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
    // decodes pictures on a thread of its own at a low priority, which a busy machine can
    // hold back for many seconds; a tool that draws what a player sees waits for it, as the
    // player's eye would. False when it never came: what the tool drew would be wrong.
    bool loadBackground() {
        const std::string path = host.programDir() + "/fback.jpg";
        if (!host.loadPicture(path)) return false;
        desk.sharedPicture = path;
        QElapsedTimer waited;
        waited.start();
        while (!host.picture(path) && waited.elapsed() < 45000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        return host.picture(path) != nullptr;
    }
};
