-- A history of version 1 as the game writes it: three games, stored out of order.
CREATE TABLE games (id INTEGER PRIMARY KEY, started INTEGER NOT NULL, mode TEXT NOT NULL, seconds REAL NOT NULL,
    score INTEGER NOT NULL, strokes INTEGER NOT NULL, misses INTEGER NOT NULL, level INTEGER NOT NULL,
    outcome TEXT NOT NULL);
CREATE INDEX games_by_mode ON games (mode, started);
CREATE TABLE letters (game INTEGER NOT NULL REFERENCES games (id), letter TEXT NOT NULL, shown INTEGER NOT NULL,
    struck INTEGER NOT NULL, timed INTEGER NOT NULL, total_ms INTEGER NOT NULL, PRIMARY KEY (game, letter)) WITHOUT ROWID;
CREATE TABLE confusions (game INTEGER NOT NULL REFERENCES games (id), letter TEXT NOT NULL, pressed TEXT NOT NULL,
    count INTEGER NOT NULL, PRIMARY KEY (game, letter, pressed)) WITHOUT ROWID;
CREATE TABLE letter_totals (letter TEXT PRIMARY KEY, shown INTEGER NOT NULL, struck INTEGER NOT NULL,
    timed INTEGER NOT NULL, total_ms INTEGER NOT NULL) WITHOUT ROWID;
CREATE TABLE confusion_totals (letter TEXT NOT NULL, pressed TEXT NOT NULL, count INTEGER NOT NULL,
    PRIMARY KEY (letter, pressed)) WITHOUT ROWID;
INSERT INTO games VALUES (1, 1790000000, 'battle', 12.34, 50, 10, 2, 1, 'won');
INSERT INTO games VALUES (2, 1780000000, 'sprint', 60, 1500, 30, 4, 0, 'over');
INSERT INTO games VALUES (3, 1800000000, 'lanes', 19.6, 0, 0, 0, 1, 'closed');
INSERT INTO letters VALUES (1, 'T', 3, 2, 2, 800), (1, 'A', 1, 1, 0, 0), (2, 'Q', 5, 5, 5, 2000);
INSERT INTO confusions VALUES (1, 'T', 'R', 2), (1, 'T', 'Y', 1);
PRAGMA user_version = 1;
