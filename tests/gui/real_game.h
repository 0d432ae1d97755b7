// The whole game on the real Qt host, for the GUI tools that draw what players see.
#pragma once

#include <string>

#include "qt/qt_host.h"
#include "runtime/desktop.h"
#include "shell/registry.h"

struct RealGame {
    vl::QtHost host;
    vl::Desktop desk{host, host.now()};

    RealGame() {
        host.attach(desk);
        vl::addAllScreens(desk);
    }

    // What the title menu's Load does, for tools that open other screens first.
    void loadBackground() {
        const std::string path = host.programDir() + "/fback.jpg";
        if (host.loadPicture(path)) desk.sharedPicture = path;
    }
};
