#include "qt/accessible.h"

#include <QAccessibleWidget>
#include <QLineEdit>
#include <QPointer>
#include <algorithm>
#include <cctype>
#include <vector>

#include "qt/qt_host.h"
#include "qt/screen_window.h"
#include "runtime/desktop.h"

namespace vl::qt {

namespace {

QtHost* theHost = nullptr;

QString str(const std::string& s) { return QString::fromStdString(s); }

// The designs name the letter to type `typ` (on the lanes `typ1` to `typ3`).
bool isLetterToType(const Control& c) {
    const std::string& n = c.name();
    return c.kind() == Kind::Label && n.rfind("typ", 0) == 0 && (n.size() == 3 || (n.size() == 4 && std::isdigit(static_cast<unsigned char>(n[3]))));
}

// An image has no caption: it goes by its tooltip, else by the caption just under
// it (the level map's "LEVEL 1" under its picture), else by its name.
QString imageName(const Screen& s, const Control& img) {
    if (!img.toolTip().empty()) return str(img.toolTip());
    const Rect r = img.bounds();
    for (const Control& c : s.controls()) {
        const Rect l = c.bounds();
        if (c.kind() == Kind::Label && !c.caption().empty() && l.top >= r.bottom() && l.top - r.bottom() <= 150 &&
            l.left < r.right() && l.right() > r.left)
            return str(c.caption());
    }
    return str(img.name());
}

// One label or clickable image of an open screen, read live from the model.
class ControlAccessible : public QAccessibleInterface,
                          public QAccessibleActionInterface,
                          public QAccessibleTextInterface {
public:
    ControlAccessible(ScreenWindow* window, int control) : window_(window), id_(control) {}

    const Control* control() const {
        if (!window_) return nullptr;
        const Screen& s = window_->screen();
        if (!s.isOpen() || id_ >= static_cast<int>(s.controls().size())) return nullptr;
        return &s.control(id_);
    }
    bool button() const {
        const Control* c = control();
        return c && window_->screen().hasClick(*c);
    }
    // The core's word on it: a button that cannot take a click now (its screen
    // covered, the control out of reach) and every control of a covered screen are
    // reported insensitive and offer no press.
    bool usable() const {
        const Control* c = control();
        if (!c || !theHost) return false;
        const Screen& s = window_->screen();
        return button() ? theHost->desktop().canClick(s, *c) : c->enabled() && theHost->desktop().top() == &s;
    }

    bool isValid() const override { return control() != nullptr; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return window_ ? window_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(window_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QString text(QAccessible::Text t) const override {
        const Control* c = control();
        if (!c) return {};
        if (t == QAccessible::Description) return said_.isEmpty() ? str(c->toolTip()) : said_;
        if (t != QAccessible::Name) return {};
        if (c->kind() == Kind::Image) return imageName(window_->screen(), *c);
        if (c->caption().empty() && c->closes()) return QStringLiteral("Close");
        return str(c->caption());
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        const Control* c = control();
        if (!c) return {};
        const QRect r = toPixels(c->bounds()).toAlignedRect();
        return QRect(window_->mapToGlobal(r.topLeft()), r.size());
    }

    // The letter to type is text even where it takes clicks (the battle's): it is read, not pressed.
    bool letter() const { return control() && isLetterToType(*control()); }
    QAccessible::Role role() const override {
        // A chart reads as its caption: the figures its picture stands for.
        if (control() && control()->kind() == Kind::Chart) return QAccessible::Chart;
        return button() && !letter() ? QAccessible::Button : QAccessible::StaticText;
    }

    QAccessible::State state() const override {
        QAccessible::State st;
        const Control* c = control();
        if (!c) {
            st.invalid = true;
            return st;
        }
        const Screen& s = window_->screen();
        st.invisible = !c->shown() || !s.inView(c->bounds());
        st.offscreen = !s.inView(c->bounds());
        st.disabled = !usable();
        st.focusable = button() && usable();
        const QAccessibleInterface* up = parent();
        st.focused = up && up->focusChild() == this;
        st.readOnly = role() == QAccessible::StaticText;
        return st;
    }

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::ActionInterface && button()) return static_cast<QAccessibleActionInterface*>(this);
        if (t == QAccessible::TextInterface && (!button() || letter())) return static_cast<QAccessibleTextInterface*>(this);
        return nullptr;
    }

    // A press clicks the control through the core, as the mouse does, once the
    // assistive technology's call has returned.
    QStringList actionNames() const override {
        if (usable()) return {pressAction()};
        return {};
    }
    void doAction(const QString& name) override {
        if (name != pressAction() || !usable()) return;
        QPointer<ScreenWindow> w = window_;
        const int id = id_;
        QMetaObject::invokeMethod(
            w.data(),
            [w, id] {
                if (!w || theHost->windowOf(w->screen()) != w) return;
                Screen& s = w->screen();
                theHost->dispatch([&] { theHost->desktop().click(s, s.control(id)); });
            },
            Qt::QueuedConnection);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    // Plain, unselectable text: the caption.
    QString caption() const { return control() ? str(control()->caption()) : QString(); }
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int start, int end) const override { return caption().mid(start, end - start); }
    int characterCount() const override { return static_cast<int>(caption().size()); }
    QRect characterRect(int) const override { return rect(); }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* start, int* end) const override {
        *start = *end = offset;
        return {};
    }

    // What the game last said while this was the focus (Qt before 6.8).
    QString said_;

private:
    QPointer<ScreenWindow> window_;
    int id_;
};

// A screen window: named after its screen, its children the screen's labels,
// clickable images and text boxes in reading order, then any other widget (the web view).
class ScreenAccessible : public QAccessibleWidget {
public:
    explicit ScreenAccessible(ScreenWindow* w) : QAccessibleWidget(w, QAccessible::Window), window_(w) {}
    ~ScreenAccessible() override {
        for (const Child& c : children_)
            if (c.owned) QAccessible::deleteAccessibleInterface(c.id);
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return str(window_->screen().name());
        if (t == QAccessible::Description && !said_.isEmpty()) return said_;
        return QAccessibleWidget::text(t);
    }

    // Without announcement events the text goes where a screen reader already listens:
    // the description of the focused object, else of the window, and a change event.
    void say(const QString& text) {
        QAccessibleInterface* target = focusChild();
        auto* control = dynamic_cast<ControlAccessible*>(target);
        if (!control) target = this;
        if (saidBy_ && saidBy_ != control) saidBy_->said_.clear();
        said_.clear();
        (control ? control->said_ : said_) = text;
        saidBy_ = control;
        QAccessibleEvent changed(target, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&changed);
    }

    int childCount() const override { return static_cast<int>(models().size() + widgets().size()); }
    QAccessibleInterface* child(int i) const override {
        const auto& ms = models();
        const int n = static_cast<int>(ms.size());
        if (i >= 0 && i < n) return QAccessible::accessibleInterface(ms[static_cast<std::size_t>(i)].id);
        const auto ws = widgets();
        return i >= n && i - n < static_cast<int>(ws.size()) ? ws[static_cast<std::size_t>(i - n)] : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (int i = 0, n = childCount(); i < n; ++i)
            if (this->child(i) == child) return i;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        for (int i = childCount() - 1; i >= 0; --i)
            if (QAccessibleInterface* c = child(i); c && !c->state().invisible && c->rect().contains(x, y)) return c;
        return nullptr;
    }
    QAccessibleInterface* focusChild() const override {
        Screen& s = window_->screen();
        if (!s.isOpen()) return nullptr;
        if (const Control* box = s.focus(); box && box->kind() == Kind::TextBox) return childFor(box->id());
        if (s.mark() >= 0) return childFor(s.mark());
        // In a game the keys go to the letter: a screen reader follows it there.
        for (const Child& c : models())
            if (c.control >= 0 && isLetterToType(s.control(c.control))) return QAccessible::accessibleInterface(c.id);
        return nullptr;
    }

    // The mark's move as a focus change; each changed letter as a new name and new text.
    void update() {
        Screen& s = window_->screen();
        if (!s.isOpen()) return;
        models();
        if (QAccessibleInterface* f = focusChild(); f && f != focus_) {
            focus_ = f;
            QAccessibleEvent ev(f, QAccessible::Focus);
            QAccessible::updateAccessibility(&ev);
        }
        for (Child& c : children_) {
            if (!c.owned) continue;
            QAccessibleInterface* iface = QAccessible::accessibleInterface(c.id);
            if (const bool usable = !iface->state().disabled; usable != c.usable) {
                c.usable = usable;
                QAccessible::State changed;
                changed.disabled = true;
                QAccessibleStateChangeEvent ev(iface, changed);
                QAccessible::updateAccessibility(&ev);
            }
        }
        for (Child& c : children_) {
            if (c.control < 0) continue;
            // The letter to type changes as it is played; a chart when its figures arrive.
            const Control& ctl = s.control(c.control);
            if (!isLetterToType(ctl) && ctl.kind() != Kind::Chart) continue;
            const QString now = str(ctl.caption());
            if (now == c.letter) continue;
            QAccessibleInterface* iface = QAccessible::accessibleInterface(c.id);
            QAccessibleEvent named(iface, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&named);
            QAccessibleTextUpdateEvent text(iface, 0, c.letter, now);
            QAccessible::updateAccessibility(&text);
            c.letter = now;
        }
    }

private:
    struct Child {
        QAccessible::Id id = 0;
        int control = -1;
        bool owned = false;  // ours to delete; a text box's is its line edit's own
        QString letter;      // the letter to type, or a chart's caption, as last announced
        bool usable = true;  // as last announced
    };

    QAccessibleInterface* childFor(int control) const {
        for (const Child& c : models())
            if (c.control == control) return QAccessible::accessibleInterface(c.id);
        return nullptr;
    }

    // Widgets that are not a text box's: the web view, created when it is first needed.
    std::vector<QAccessibleInterface*> widgets() const {
        std::vector<QAccessibleInterface*> out;
        for (QObject* o : window_->children())
            if (o->isWidgetType() && !qobject_cast<QLineEdit*>(o))
                if (QAccessibleInterface* w = QAccessible::queryAccessibleInterface(o)) out.push_back(w);
        return out;
    }

    // The model's part, made once per opening (a window lives for one opening).
    const std::vector<Child>& models() const {
        Screen& s = window_->screen();
        if (built_ || !s.isOpen()) return children_;
        built_ = true;
        std::vector<int> ids;
        for (const Control& c : s.controls())
            if (c.kind() == Kind::Label || c.kind() == Kind::Chart || c.kind() == Kind::TextBox ||
                (c.kind() == Kind::Image && s.hasClick(c)))
                ids.push_back(c.id());
        std::stable_sort(ids.begin(), ids.end(), [&](int a, int b) {
            const Rect ra = s.control(a).bounds(), rb = s.control(b).bounds();
            return ra.top != rb.top ? ra.top < rb.top : ra.left < rb.left;
        });
        for (int id : ids) {
            if (s.control(id).kind() == Kind::TextBox) {
                if (QLineEdit* e = window_->lineEdit(id))
                    children_.push_back({QAccessible::uniqueId(QAccessible::queryAccessibleInterface(e)), id, false, {}});
            } else {
                auto* c = new ControlAccessible(window_, id);
                children_.push_back({QAccessible::registerAccessibleInterface(c), id, true, str(s.control(id).caption()), !c->state().disabled});
            }
        }
        return children_;
    }

    ScreenWindow* window_;
    mutable bool built_ = false;
    mutable std::vector<Child> children_;
    QAccessibleInterface* focus_ = nullptr;  // last announced
    QString said_;                          // the window's own description, when it said the last text
    ControlAccessible* saidBy_ = nullptr;   // the control whose description holds it otherwise
};

QAccessibleInterface* factory(const QString&, QObject* object) {
    if (auto* w = qobject_cast<ScreenWindow*>(object)) return new ScreenAccessible(w);
    return nullptr;
}

}  // namespace

void installAccessibility(QtHost& host) {
    theHost = &host;
    QAccessible::installFactory(factory);
}

void updateAccessibility(ScreenWindow& window) {
    if (!QAccessible::isActive()) return;
    if (auto* a = dynamic_cast<ScreenAccessible*>(QAccessible::queryAccessibleInterface(&window))) a->update();
}

void announce(ScreenWindow& window, const QString& text, bool assertive) {
    if (!QAccessible::isActive()) return;
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QAccessibleAnnouncementEvent said(&window, text);
    said.setPoliteness(assertive ? QAccessible::AnnouncementPoliteness::Assertive
                                 : QAccessible::AnnouncementPoliteness::Polite);
    QAccessible::updateAccessibility(&said);
#else
    (void)assertive;  // a description has no urgency
    if (auto* a = dynamic_cast<ScreenAccessible*>(QAccessible::queryAccessibleInterface(&window))) a->say(text);
#endif
}

}  // namespace vl::qt
