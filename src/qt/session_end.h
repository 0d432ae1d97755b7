// The session ending from outside: SIGTERM, SIGINT and SIGHUP take the game's own way out.
#pragma once

#include <functional>

class QObject;

namespace vl::qt {

// The first of those signals runs `end` on the GUI thread, from the event loop; a second
// one, whenever it comes, ends the program at once by that signal.
void endOnSignals(QObject* owner, std::function<void()> end);

}  // namespace vl::qt
