// Every screen of the game, made once at start-up; they find each other by name.
#pragma once

namespace vl {

class Desktop;

void addAllScreens(Desktop& desk);

// One per screen file.
void addLogo(Desktop& desk);          // oxbes
void addTitleMenu(Desktop& desk);     // main
void addModeSelect(Desktop& desk);    // gemenu
void addLanes(Desktop& desk);         // vlns
void addSprint(Desktop& desk);        // zevoruvi
void addTraining(Desktop& desk);      // trng
void addLevelMap(Desktop& desk);      // rpmap
void addBattle(Desktop& desk);        // rpgtyp
void addScoreScreen(Desktop& desk);   // yscore
void addStatsScreen(Desktop& desk);   // stats
void addInfo(Desktop& desk);          // info
void addCredits(Desktop& desk);       // ending
void addGameOver(Desktop& desk);      // gameover

}  // namespace vl
