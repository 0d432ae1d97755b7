#include "qt/accessible.h"

#include <QAccessibleWidget>
#include <QEvent>
#include <QMetaObject>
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
    // twin: 1 for the second object of a letter to type (see Pair).
    ControlAccessible(ScreenWindow* window, int control, int twin = 0) : window_(window), id_(control), twin_(twin) {}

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
    QWindow* window() const override { return window_ ? window_->windowHandle() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(window_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QString text(QAccessible::Text t) const override {
        const Control* c = control();
        if (!c) return {};
        if (t == QAccessible::Description) return str(c->toolTip());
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
        return QRect(window_->mapToGlobal(r.topLeft()), r.size() - QSize(twin_, twin_));
    }

    // The letter to type is text even where it takes clicks (the battle's): it is read, not
    // pressed. Readers speak it by taking the focus to it; as a plain client area, without a
    // role word after every letter.
    bool letter() const { return control() && isLetterToType(*control()); }
    QAccessible::Role role() const override {
        if (letter()) return QAccessible::Client;
        return button() ? QAccessible::Button : QAccessible::StaticText;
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
        st.focusable = (button() || letter()) && usable();
        const QAccessibleInterface* up = parent();
        st.focused = up && up->focusChild() == this;
        st.readOnly = !button() || letter();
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

private:
    QPointer<ScreenWindow> window_;
    int id_;
    int twin_;
};

// What the game says to a reader that has no announcements (Qt before 6.8): an object
// of its own, named with the text, that takes the focus to be spoken.
class SaidAccessible : public QAccessibleInterface {
public:
    SaidAccessible(ScreenWindow* window, int twin) : window_(window), twin_(twin) {}

    bool isValid() const override { return window_ != nullptr; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return window_ ? window_->windowHandle() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(window_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override { return t == QAccessible::Name ? text_ : QString(); }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        return window_ ? QRect(window_->mapToGlobal(QPoint(0, 0)), window_->size() - QSize(twin_, twin_)) : QRect();
    }
    QAccessible::Role role() const override { return QAccessible::Client; }
    QAccessible::State state() const override {
        QAccessible::State st;
        st.focusable = true;
        st.readOnly = true;
        const QAccessibleInterface* up = parent();
        st.focused = up && up->focusChild() == this;
        return st;
    }

    QString text_;

private:
    QPointer<ScreenWindow> window_;
    int twin_;
};

// Readers speak an object when the focus comes to it, but not when it comes again to the
// one that has it, and they drop name changes of text: each new letter (and each thing said)
// goes to the other of a pair of objects, which then takes the focus. Readers take objects
// of one role, name and place for one: the second of a pair stands a pixel smaller.
struct Pair {
    QAccessible::Id ids[2] = {0, 0};
    int current = 0;
    QAccessibleInterface* now() const { return ids[current] ? QAccessible::accessibleInterface(ids[current]) : nullptr; }
    QAccessibleInterface* flip() {
        current = 1 - current;
        return now();
    }
    bool holds(const QAccessibleInterface* i) const {
        return i && (QAccessible::uniqueId(const_cast<QAccessibleInterface*>(i)) == ids[0] ||
                     QAccessible::uniqueId(const_cast<QAccessibleInterface*>(i)) == ids[1]);
    }
};

class ActivationWatch;
ActivationWatch* watchActivation(ScreenWindow* w);

// A screen window: named by its title, its children the screen's labels, clickable images
// and text boxes in reading order, then any other widget (the web view), then what the game
// last said (before Qt 6.8).
class ScreenAccessible : public QAccessibleWidget {
public:
    explicit ScreenAccessible(ScreenWindow* w) : QAccessibleWidget(w, QAccessible::Window), window_(w) {
        watchActivation(w);
    }
    ~ScreenAccessible() override {
        for (const Child& c : children_)
            if (c.owned)
                for (QAccessible::Id id : c.voices.ids)
                    if (id) QAccessible::deleteAccessibleInterface(id);
        for (QAccessible::Id id : said_.ids)
            if (id) QAccessible::deleteAccessibleInterface(id);
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return window_->windowTitle();
        return QAccessibleWidget::text(t);
    }

    // The text becomes the name of the next said object, which takes the focus now, or as
    // soon as the window is active (a screen says things in its Load, before it is shown).
    void say(const QString& text) {
        if (!said_.ids[0])
            for (int twin : {0, 1})
                said_.ids[twin] = QAccessible::registerAccessibleInterface(new SaidAccessible(window_, twin));
        auto* next = static_cast<SaidAccessible*>(said_.flip());
        next->text_ = text;
        speaker_ = next;
        spoken_ = false;
        speak(next);
    }

    int childCount() const override {
        return static_cast<int>(models().size() + widgets().size()) + (said_.ids[0] ? 1 : 0);
    }
    QAccessibleInterface* child(int i) const override {
        const auto& ms = models();
        const int n = static_cast<int>(ms.size());
        if (i >= 0 && i < n) return ms[static_cast<std::size_t>(i)].voices.now();
        const auto ws = widgets();
        const int m = static_cast<int>(ws.size());
        if (i >= n && i - n < m) return ws[static_cast<std::size_t>(i - n)];
        return i == n + m ? said_.now() : nullptr;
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
    // A focused text box, else what the game spoke last (a letter, a thing said) until the
    // mark moves, else the mark, else the first letter to type.
    QAccessibleInterface* focusChild() const override {
        Screen& s = window_->screen();
        if (!s.isOpen()) return nullptr;
        if (const Control* box = s.focus(); box && box->kind() == Kind::TextBox) return childFor(box->id());
        if (speaker_) return speaker_;
        if (s.mark() >= 0) return childFor(s.mark());
        for (const Child& c : models())
            if (c.control >= 0 && isLetterToType(s.control(c.control))) return c.voices.now();
        return nullptr;
    }

    // After every dispatch: each new letter is spoken, the mark's move is a focus change, and
    // entries that became usable or unusable say so.
    void update() {
        Screen& s = window_->screen();
        if (!s.isOpen()) return;
        models();
        if (s.mark() != mark_) {  // the player moved: the mark is what to follow now
            mark_ = s.mark();
            speaker_ = nullptr;
        }
        for (Child& c : children_) {
            if (c.control < 0 || !isLetterToType(s.control(c.control))) continue;
            const QString now = str(s.control(c.control).caption());
            if (now == c.letter) continue;
            c.letter = now;
            QAccessibleInterface* next = c.voices.flip();
            if (now.isEmpty()) continue;
            speaker_ = next;
            speak(next);
        }
        if (QAccessibleInterface* f = focusChild(); f && f != focus_) speak(f);
        for (Child& c : children_) {
            if (!c.owned) continue;
            QAccessibleInterface* iface = c.voices.now();
            if (const bool usable = !iface->state().disabled; usable != c.usable) {
                c.usable = usable;
                QAccessible::State changed;
                changed.disabled = true;
                QAccessibleStateChangeEvent ev(iface, changed);
                QAccessible::updateAccessibility(&ev);
            }
        }
    }

    // The window became active and Qt gave its focus to the window itself: the reader's
    // focus goes back to what the player follows. A thing said already is not said again.
    void activated() {
        if (speaker_ && said_.holds(speaker_) && spoken_) speaker_ = nullptr;
        focus_ = nullptr;
        if (QAccessibleInterface* f = focusChild()) speak(f);
    }

private:
    struct Child {
        int control = -1;
        bool owned = false;  // ours to delete; a text box's is its line edit's own
        Pair voices;         // a letter to type has two; everything else one, twice
        QString letter;      // the letter to type as last spoken
        bool usable = true;  // as last told
    };

    // The focus event, while the window is active: readers ignore focus in other windows.
    void speak(QAccessibleInterface* f) {
        if (!window_->isActiveWindow()) return;
        if (const QWidget* w = window_->focusWidget(); w && w != window_) return;  // a text box: Qt's own
        focus_ = f;
        if (said_.holds(f)) spoken_ = true;
        QAccessibleEvent ev(f, QAccessible::Focus);
        QAccessible::updateAccessibility(&ev);
    }

    QAccessibleInterface* childFor(int control) const {
        for (const Child& c : models())
            if (c.control == control) return c.voices.now();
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
            if (c.kind() == Kind::Label || c.kind() == Kind::TextBox || (c.kind() == Kind::Image && s.hasClick(c)))
                ids.push_back(c.id());
        std::stable_sort(ids.begin(), ids.end(), [&](int a, int b) {
            const Rect ra = s.control(a).bounds(), rb = s.control(b).bounds();
            return ra.top != rb.top ? ra.top < rb.top : ra.left < rb.left;
        });
        for (int id : ids) {
            Child child;
            child.control = id;
            if (s.control(id).kind() == Kind::TextBox) {
                QLineEdit* e = window_->lineEdit(id);
                if (!e) continue;
                child.voices.ids[0] = QAccessible::uniqueId(QAccessible::queryAccessibleInterface(e));
            } else {
                child.owned = true;
                auto* c = new ControlAccessible(window_, id);
                child.voices.ids[0] = QAccessible::registerAccessibleInterface(c);
                child.usable = !c->state().disabled;
                child.letter = str(s.control(id).caption());
                if (isLetterToType(s.control(id)))
                    child.voices.ids[1] = QAccessible::registerAccessibleInterface(new ControlAccessible(window_, id, 1));
            }
            children_.push_back(child);
        }
        return children_;
    }

    ScreenWindow* window_;
    mutable bool built_ = false;
    mutable std::vector<Child> children_;
    Pair said_;                                  // what the game says, before Qt 6.8
    QAccessibleInterface* speaker_ = nullptr;    // what the game spoke last: a letter or a thing said
    bool spoken_ = false;                        // whether the last thing said has had the focus
    QAccessibleInterface* focus_ = nullptr;      // the focus as last told
    int mark_ = -1;                              // the mark as last seen
};

// Qt gives the focus to the window itself when the window is activated, and tells readers
// so after the window's FocusIn: the reader's focus goes back once that is done.
class ActivationWatch : public QObject {
public:
    explicit ActivationWatch(ScreenWindow* w) : QObject(w), window_(w) { w->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == window_ && e->type() == QEvent::FocusIn)
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (!QAccessible::isActive() || !window_->screen().isOpen()) return;
                    if (auto* a = dynamic_cast<ScreenAccessible*>(QAccessible::queryAccessibleInterface(window_)))
                        a->activated();
                },
                Qt::QueuedConnection);
        return false;
    }

private:
    ScreenWindow* window_;
};

ActivationWatch* watchActivation(ScreenWindow* w) { return new ActivationWatch(w); }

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
    // Readers speak announcements at once, from any window.
    QAccessibleAnnouncementEvent said(&window, text);
    said.setPoliteness(assertive ? QAccessible::AnnouncementPoliteness::Assertive
                                 : QAccessible::AnnouncementPoliteness::Polite);
    QAccessible::updateAccessibility(&said);
#else
    (void)assertive;  // a focus change has no urgency
    if (auto* a = dynamic_cast<ScreenAccessible*>(QAccessible::queryAccessibleInterface(&window))) a->say(text);
#endif
}

}  // namespace vl::qt
