#include "history/schema.h"

namespace vl::history {

// `started` is UTC seconds since 1970. `mode` is lanes, sprint, battle or training; `outcome`
// how the game ended. Times are milliseconds from the letter's paint to the key's event; a
// strike without both times counts in `struck` but not in `timed`.
const char* schemaSql() {
    return R"sql(
CREATE TABLE games (
    id INTEGER PRIMARY KEY,
    started INTEGER NOT NULL,
    mode TEXT NOT NULL,
    seconds REAL NOT NULL,
    score INTEGER NOT NULL,
    strokes INTEGER NOT NULL,
    misses INTEGER NOT NULL,
    level INTEGER NOT NULL,
    outcome TEXT NOT NULL
);
CREATE INDEX games_by_mode ON games (mode, started);
CREATE TABLE letters (
    game INTEGER NOT NULL REFERENCES games (id),
    letter TEXT NOT NULL,
    shown INTEGER NOT NULL,
    struck INTEGER NOT NULL,
    timed INTEGER NOT NULL,
    total_ms INTEGER NOT NULL,
    PRIMARY KEY (game, letter)
) WITHOUT ROWID;
CREATE TABLE confusions (
    game INTEGER NOT NULL REFERENCES games (id),
    letter TEXT NOT NULL,
    pressed TEXT NOT NULL,
    count INTEGER NOT NULL,
    PRIMARY KEY (game, letter, pressed)
) WITHOUT ROWID;
CREATE TABLE letter_totals (
    letter TEXT PRIMARY KEY,
    shown INTEGER NOT NULL,
    struck INTEGER NOT NULL,
    timed INTEGER NOT NULL,
    total_ms INTEGER NOT NULL
) WITHOUT ROWID;
CREATE TABLE confusion_totals (
    letter TEXT NOT NULL,
    pressed TEXT NOT NULL,
    count INTEGER NOT NULL,
    PRIMARY KEY (letter, pressed)
) WITHOUT ROWID;
)sql";
}

}  // namespace vl::history
