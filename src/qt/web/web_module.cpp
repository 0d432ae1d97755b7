// Qt WebEngine behind the game's web view. Loaded on first use by the program,
// so nobody who never asks for a page pays for a browser engine.
#include <unistd.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QPointer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWidget>

#include "qt/web_module.h"

namespace vl {

namespace {

// Typed text becomes an address the way a browser's address bar makes one; an empty
// or unusable one is refused.
QUrl addressOf(const std::string& text) {
    const QString typed = QString::fromStdString(text).trimmed();
    if (typed.isEmpty()) return {};
    const QUrl url = QUrl::fromUserInput(typed);
    return url.isValid() && !url.scheme().isEmpty() ? url : QUrl();
}

// The engine will not run sandboxed as root and ends the whole process when asked to.
// The game never turns the sandbox off itself: only the one who runs it can.
bool engineRefusesToStart() {
    if (geteuid() != 0) return false;
    if (qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")) return false;
    if (QCoreApplication::arguments().contains(QStringLiteral("--no-sandbox"))) return false;
    return !qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").split(u' ').contains(QStringLiteral("--no-sandbox"));
}

class EngineView : public QtWebView {
public:
    explicit EngineView(QWidget* parent) : view_(new QWebEngineView(parent)) {
        // Busy from the navigation until the page has finished: right after setUrl()
        // the page does not say it is loading yet, so the request itself counts.
        QObject::connect(view_, &QWebEngineView::loadStarted, view_, [this] { requested_ = false; });
        QObject::connect(view_, &QWebEngineView::loadFinished, view_, [this](bool) { requested_ = false; });
    }
    ~EngineView() override { delete view_.data(); }

    QWidget* widget() override { return view_; }

    bool navigate(const std::string& address) override {
        const QUrl url = addressOf(address);
        if (!view_ || url.isEmpty()) return false;
        requested_ = true;
        view_->setUrl(url);
        return true;
    }
    bool busy() const override { return view_ && (requested_ || view_->page()->isLoading()); }
    std::string locationName() const override { return view_ ? view_->title().toStdString() : std::string(); }
    std::string locationUrl() const override { return view_ ? view_->url().toString().toStdString() : std::string(); }

private:
    QPointer<QWebEngineView> view_;  // the host's window may delete it first
    bool requested_ = false;
};

// Stands in where the engine cannot start: a blank area that takes every address
// and says why no page shows.
class BlankView : public QtWebView {
public:
    explicit BlankView(QWidget* parent) : widget_(new QWidget(parent)) {
        widget_->setAutoFillBackground(true);
        QPalette p = widget_->palette();
        p.setColor(QPalette::Window, Qt::white);
        widget_->setPalette(p);
    }
    ~BlankView() override { delete widget_.data(); }

    QWidget* widget() override { return widget_; }
    bool navigate(const std::string& address) override {
        const QUrl url = addressOf(address);
        if (url.isEmpty()) return false;
        url_ = url.toString().toStdString();
        return true;
    }
    bool busy() const override { return false; }
    std::string locationName() const override {
        return "管理者の権限で動いているため、ここではページを表示できません。";
    }
    std::string locationUrl() const override { return url_; }

private:
    QPointer<QWidget> widget_;
    std::string url_;
};

class EngineModule : public WebModule {
public:
    std::unique_ptr<QtWebView> create(QWidget* parent) override {
        if (engineRefusesToStart()) return std::make_unique<BlankView>(parent);
        return std::make_unique<EngineView>(parent);
    }
};

}  // namespace

}  // namespace vl

extern "C" __attribute__((visibility("default"))) vl::WebModule* vorlane2WebModule() {
    static vl::EngineModule module;
    return &module;
}
