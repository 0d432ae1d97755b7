// The session ending from outside: SIGTERM, SIGINT and SIGHUP take the game's own way out.
#pragma once

#include <functional>

class QObject;

namespace vl::qt {

// The first of those signals runs `end` on the GUI thread, from the event loop; a second
// one, whenever it comes, ends the program at once by that signal.
void endOnSignals(QObject* owner, std::function<void()> end);

// Called first thing on a thread of the program's own that may wait for the disk: those
// signals then go to a thread that takes them, and never cut a file operation short.
void keepSessionSignalsAway();

// The signal that ended the session, 0 for none.
int endingSignal();
// Ends the program as that signal's default action would, so whoever started it sees why.
[[noreturn]] void endAsSignalSays(int sig);

}  // namespace vl::qt
