/*
 * Adds every screen to the desktop in one pass, calling each screen file's add function once.
 */
#include "shell/registry.h"

namespace vl {

void addAllScreens(Desktop& desk) {
    addLogo(desk);
    addTitleMenu(desk);
    addModeSelect(desk);
    addLanes(desk);
    addSprint(desk);
    addTraining(desk);
    addLevelMap(desk);
    addBattle(desk);
    addScoreScreen(desk);
    addStatsScreen(desk);
    addInfo(desk);
    addCredits(desk);
    addGameOver(desk);
}

}  // namespace vl
