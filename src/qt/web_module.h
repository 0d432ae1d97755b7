// The web view lives in a module the Qt host loads the first time a page is
// asked for, so a player who never opens one never pays for a browser engine.
#pragma once

#include <memory>

#include "runtime/host.h"

class QWidget;

namespace vl {

// A web view that is also a widget the host places over its control's rectangle.
class QtWebView : public WebView {
public:
    virtual QWidget* widget() = 0;
};

class WebModule {
public:
    virtual ~WebModule() = default;
    virtual std::unique_ptr<QtWebView> create(QWidget* parent) = 0;
};

}  // namespace vl

// Exported by the module (libvorlane2-web.so, beside the program); the module owns the result.
extern "C" vl::WebModule* vorlane2WebModule();
