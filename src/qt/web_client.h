// The information screen's web view on the real host. The browser engine runs in a
// process of its own (vorlane2-web, beside the program), started at the first page
// asked for and ended when the screen closes, so the game never holds an engine's
// memory it cannot give back.
#pragma once

#include <memory>
#include <string>

#include "runtime/host.h"

class QWidget;

namespace vl {

// A web view that is also a widget the host places over its control's rectangle.
class QtWebView : public WebView {
public:
    virtual QWidget* widget() = 0;
};

// The engine's view inside parent; a blank view that says why no page shows where the
// engine cannot run (no vorlane2-web beside the program, or root with the sandbox on).
// Looks once, off the GUI thread, whether the web helper is beside the program.
void lookForWebHelper(const std::string& programDir);
std::unique_ptr<QtWebView> makeWebView(QWidget* parent);

}  // namespace vl
