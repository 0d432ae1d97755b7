#include "qt/accessible.h"

#include <QAccessibleWidget>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <QMetaObject>
#include <QLineEdit>
#include <QPointer>
#include <QStringList>
#include <algorithm>
#include <cctype>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

#include "qt/qt_host.h"
#include "qt/screen_window.h"
#include "runtime/desktop.h"

namespace vl::qt {

namespace {

QtHost* theHost = nullptr;

// Whether an object a reader was just sent to still counts as focused (see ScreenAccessible::held).
bool heldFocus(ScreenWindow* window, const QAccessibleInterface* object);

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
    // twin: the place in the ring of a letter to type (see Ring).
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
    QWindow* window() const override { return window_ ? window_->window()->windowHandle() : nullptr; }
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
        // A chart reads as its caption: the figures its picture stands for.
        if (control() && control()->kind() == Kind::Chart) return QAccessible::Chart;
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
        st.focused = (up && up->focusChild() == this) || (letter() && heldFocus(window_, this));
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
// of its own, named with the text, that takes the focus to be spoken, or a notice, which
// readers speak when it shows, wherever the focus is.
class SaidAccessible : public QAccessibleInterface {
public:
    SaidAccessible(ScreenWindow* window, int twin, bool notice = false) : window_(window), twin_(twin), notice_(notice) {}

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
    QAccessible::Role role() const override { return notice_ ? QAccessible::Notification : QAccessible::Client; }
    QAccessible::State state() const override {
        QAccessible::State st;
        st.readOnly = true;
        if (notice_) {
            st.invisible = text_.isEmpty();
            return st;
        }
        st.focusable = true;
        const QAccessibleInterface* up = parent();
        st.focused = (up && up->focusChild() == this) || heldFocus(window_, this);
        return st;
    }

    QString text_;

private:
    QPointer<ScreenWindow> window_;
    int twin_;
    bool notice_;
};

// Readers speak an object when the focus comes to it, but not when it comes again to the
// one that has it, and they drop name changes of text: each new letter (and each thing said)
// goes to the next of a ring of objects, which then takes the focus. A reader that is behind
// skips all but the last of the focus changes waiting, so the ring is longer than two. Readers
// take objects of one role, name and place for one: each of a ring stands a pixel smaller.
struct Ring {
    static constexpr int kSize = 6;
    QAccessible::Id ids[kSize] = {};
    int current = 0;
    QAccessibleInterface* now() const { return ids[current] ? QAccessible::accessibleInterface(ids[current]) : nullptr; }
    // The next one, where there is more than one.
    QAccessibleInterface* flip() {
        if (ids[1]) current = (current + 1) % kSize;
        return now();
    }
    bool holds(const QAccessibleInterface* i) const {
        const QAccessible::Id id = i ? QAccessible::uniqueId(const_cast<QAccessibleInterface*>(i)) : 0;
        return id && std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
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
        for (const Ring* r : {&said_, &notices_})
            for (QAccessible::Id id : r->ids)
                if (id) QAccessible::deleteAccessibleInterface(id);
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return window_->windowTitle();
        return QAccessibleWidget::text(t);
    }

    // What a dispatch has to say goes out once it has settled: readers present only the last
    // of several focus changes in a row, so a single new letter takes the focus itself, and
    // several (the lanes' three first letters) are said at once. Things said in a row (two lanes
    // missing one tick apart) are gathered for a moment into one notice: each notice cuts off
    // the speech before it.
    void say(const QString& text) {
        pendingText_ += (pendingText_.isEmpty() ? QString() : QStringLiteral(". ")) + text;
        if (gathering_) return;
        gathering_ = true;
        QTimer::singleShot(kGather, window_, [w = QPointer<ScreenWindow>(window_)] {
            if (!w) return;
            if (auto* a = dynamic_cast<ScreenAccessible*>(QAccessible::queryAccessibleInterface(w.data()))) {
                a->gathering_ = false;
                a->flush();
            }
        });
    }

    void flush() {
        settling_ = false;
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
        // Readers skip a focus change when another waits, but never an announcement: each
        // letter is announced once, and has the focus without an event.
        if (!pendingLetters_.empty() && window_->isActiveWindow()) {
            QStringList parts;
            for (QAccessibleInterface* l : pendingLetters_) parts << l->text(QAccessible::Name);
            announceLetters(parts);
            speaker_ = focus_ = pendingLetters_.back();
        }
        pendingLetters_.clear();
#else
        // A reader that is behind speaks only the last of the focus changes waiting for it:
        // letters that took the focus a moment ago and are still on show go along again.
        if (!pendingLetters_.empty() && clock_.isValid()) {
            Screen& s = window_->screen();
            for (const Child& c : children_) {
                if (c.control < 0 || !isLetterToType(s.control(c.control)) || c.letter.isEmpty()) continue;
                QAccessibleInterface* now = c.voices.now();
                if (std::find(pendingLetters_.begin(), pendingLetters_.end(), now) != pendingLetters_.end()) continue;
                for (QAccessible::Id id : c.voices.ids) {
                    QAccessibleInterface* twin = id ? QAccessible::accessibleInterface(id) : nullptr;
                    auto it = spokenAt_.find(twin);
                    if (twin && it != spokenAt_.end() && clock_.elapsed() - it->second < kBehind &&
                        spokenLetter_[twin] == c.letter) {
                        pendingLetters_.insert(pendingLetters_.begin(), now);
                        break;
                    }
                }
            }
        }
        if (pendingLetters_.size() == 1) {
            speaker_ = pendingLetters_.front();
            speak(speaker_);
        } else if (!pendingLetters_.empty()) {
            QStringList parts;
            for (QAccessibleInterface* l : pendingLetters_) {
                parts << l->text(QAccessible::Name);
                if (window_->isActiveWindow()) {  // said along: as good as focused, for the next burst
                    if (!clock_.isValid()) clock_.start();
                    spokenAt_[l] = clock_.elapsed();
                    spokenLetter_[l] = parts.back();
                }
            }
            sayNow(parts.join(QStringLiteral(". ")));
        }
        pendingLetters_.clear();
        // After the letters, as a notice: a reader that is behind skips a focus change when
        // another follows, but never a notice.
        if (!gathering_ && !pendingText_.isEmpty()) notify(std::exchange(pendingText_, {}));
#endif
    }

    int childCount() const override {
        return static_cast<int>(models().size() + widgets().size()) + (said_.ids[0] ? 2 : 0);
    }
    QAccessibleInterface* child(int i) const override {
        const auto& ms = models();
        const int n = static_cast<int>(ms.size());
        if (i >= 0 && i < n) return ms[static_cast<std::size_t>(i)].voices.now();
        const auto ws = widgets();
        const int m = static_cast<int>(ws.size());
        if (i >= n && i - n < m) return ws[static_cast<std::size_t>(i - n)];
        if (!said_.ids[0]) return nullptr;
        return i == n + m ? said_.now() : i == n + m + 1 ? notices_.now() : nullptr;
    }
    // Every object of a ring keeps its ring's place: a reader looks at a letter or a thing said
    // some time after it took the focus, and drops it as gone when it has no place by then
    // (the next one of the ring may have taken the focus meanwhile).
    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto& ms = models();
        for (std::size_t i = 0; i < ms.size(); ++i)
            if (ms[i].voices.holds(child)) return static_cast<int>(i);
        const int said = static_cast<int>(ms.size() + widgets().size());
        if (said_.holds(child)) return said;
        if (notices_.holds(child)) return said + 1;
        for (int i = static_cast<int>(ms.size()); i < said; ++i)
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
            if (c.control < 0) continue;
            // A chart's figures arrive after it opens: its name, the figures, changes then.
            if (const Control& ctl = s.control(c.control); ctl.kind() == Kind::Chart) {
                if (const QString now = str(ctl.caption()); now != c.letter) {
                    c.letter = now;
                    QAccessibleEvent named(c.voices.now(), QAccessible::NameChanged);
                    QAccessible::updateAccessibility(&named);
                }
                continue;
            }
            const Control& ctl = s.control(c.control);
            if (!isLetterToType(ctl)) continue;
            // Each appearance is said, the same letter drawn again after a strike included.
            const QString now = str(ctl.caption());
            if (now == c.letter && ctl.appearances() == c.appearances) continue;
            c.letter = now;
            c.appearances = ctl.appearances();
            QAccessibleInterface* next = c.voices.flip();
            if (now.isEmpty()) continue;
            pendingLetters_.push_back(next);
            settle();
        }
        if (QAccessibleInterface* f = focusChild(); f && f != focus_ && !settling_) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
            if (letterObject(f))  // announced, not focused with an event
                focus_ = f;
            else
#endif
                speak(f);
        }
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
    // focus goes back to what the player follows, and with nothing else to follow every
    // letter on show is said (the lanes show three). A thing said already is not said again.
    void activated() {
        if (speaker_ && said_.holds(speaker_) && spoken_) speaker_ = nullptr;
        focus_ = nullptr;
        sayOnActivation();
        for (const QString& text : std::exchange(waiting_, {})) notify(text);
    }

private:
    struct Child {
        int control = -1;
        bool owned = false;  // ours to delete; a text box's is its line edit's own
        Ring voices;         // a letter to type has a ring; everything else one
        QString letter;      // the letter to type as last spoken, or a chart's caption
        bool usable = true;  // as last told
        std::uint64_t appearances = 0;  // of the letter to type, as last spoken
    };

#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    bool letterObject(const QAccessibleInterface* f) const {
        const Screen& s = window_->screen();
        for (const Child& c : children_)
            if (c.control >= 0 && isLetterToType(s.control(c.control)) && c.voices.holds(f)) return true;
        return false;
    }

    void announceLetters(const QStringList& letters) {
        QAccessibleAnnouncementEvent said(window_, letters.join(QStringLiteral(". ")));
        said.setPoliteness(QAccessible::AnnouncementPoliteness::Polite);
        QAccessible::updateAccessibility(&said);
    }
#endif

    void sayOnActivation() {
        Screen& s = window_->screen();
        const bool typing = s.focus() && s.focus()->kind() == Kind::TextBox;
        if (!speaker_ && s.mark() < 0 && !typing) {
            // A label holds its design's placeholder until the game has shown a letter in it.
            QStringList letters;
            bool waiting = false;
            for (const Child& c : children_) {
                if (c.control < 0 || !isLetterToType(s.control(c.control))) continue;
                if (s.control(c.control).appearances() == 0) waiting = true;
                else if (!c.letter.isEmpty()) letters << c.letter;
            }
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
            // Readers that see a key while the window itself has their focus move it, silently,
            // to the object that says it is focused, and then say nothing for its focus event:
            // the key that opened the screen, seen late, took the first letter so. An
            // announcement is said in any case; the letter keeps the focus without an event.
            if (!letters.empty()) {
                announceLetters(letters);
                focus_ = focusChild();
                return;
            }
#endif
            if (letters.size() > 1) return sayNow(letters.join(QStringLiteral(". ")));
            if (letters.empty() && waiting) return quiet();
        }
        if (QAccessibleInterface* f = focusChild()) speak(f);
        else if (!typing) quiet();
    }

    // Readers that see a key while their focus is the window itself move it silently to what
    // is focused once the game has taken the key, and then say nothing when told of it: the
    // first Tab in a menu went unheard. With nothing to follow, their focus goes to an object of
    // the window that says nothing.
    void quiet() { sayNow(QString()); }

    // The text becomes the name of the next said object, which takes the focus now, or as
    // soon as the window is active (a screen says things in its Load, before it is shown).
    void sayNow(const QString& text) {
        makeSaid();
        auto* next = static_cast<SaidAccessible*>(said_.flip());
        next->text_ = text;
        speaker_ = next;
        spoken_ = false;
        speak(next);
    }

    void makeSaid() {
        if (said_.ids[0]) return;
        for (int twin = 0; twin < Ring::kSize; ++twin) {
            said_.ids[twin] = QAccessible::registerAccessibleInterface(new SaidAccessible(window_, twin));
            notices_.ids[twin] = QAccessible::registerAccessibleInterface(new SaidAccessible(window_, twin, true));
        }
    }

    // The text shows as the next notice, now, or as soon as the window is active (a screen
    // says things in its Load, before it is shown).
    void notify(const QString& text) {
        if (!window_->isActiveWindow()) {
            waiting_ << text;
            return;
        }
        makeSaid();
        auto* next = static_cast<SaidAccessible*>(notices_.flip());
        next->text_ = text;
        QAccessibleEvent shown(next, QAccessible::ObjectShow);
        QAccessible::updateAccessibility(&shown);
    }

    void settle() {
        if (settling_) return;
        settling_ = true;
        QMetaObject::invokeMethod(
            window_,
            [w = QPointer<ScreenWindow>(window_)] {
                if (!w) return;
                if (auto* a = dynamic_cast<ScreenAccessible*>(QAccessible::queryAccessibleInterface(w.data()))) a->flush();
            },
            Qt::QueuedConnection);
    }

public:
    // A reader looks at an object some time after it took the focus, and skips it when it is
    // no longer focused by then: a letter or a thing said stays focused for a moment after the
    // focus moved on, so that a busy reader still speaks it.
    bool held(const QAccessibleInterface* object) const {
        auto it = spokenAt_.find(object);
        return it != spokenAt_.end() && clock_.elapsed() - it->second < kHeld;
    }

private:
    // The focus event, while the window is active: readers ignore focus in other windows.
    void speak(QAccessibleInterface* f) {
        if (!window_->isActiveWindow()) return;
        if (const QWidget* w = window_->focusWidget(); w && w != window_) return;  // a text box: Qt's own
        focus_ = f;
        if (said_.holds(f)) spoken_ = true;
        if (!clock_.isValid()) clock_.start();
        spokenAt_[f] = clock_.elapsed();
        spokenLetter_[f] = f->text(QAccessible::Name);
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
            if (c.kind() == Kind::Label || c.kind() == Kind::Chart || c.kind() == Kind::TextBox ||
                (c.kind() == Kind::Image && s.hasClick(c)))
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
                child.appearances = s.control(id).appearances();
                if (isLetterToType(s.control(id)))
                    for (int twin = 1; twin < Ring::kSize; ++twin)
                        child.voices.ids[twin] = QAccessible::registerAccessibleInterface(new ControlAccessible(window_, id, twin));
            }
            children_.push_back(child);
        }
        return children_;
    }

    ScreenWindow* window_;
    mutable bool built_ = false;
    mutable std::vector<Child> children_;
    Ring said_;                                  // what the game says, before Qt 6.8
    Ring notices_;                               // the same, when it is not letters
    QStringList waiting_;                        // said before the window was active
    QAccessibleInterface* speaker_ = nullptr;    // what the game spoke last: a letter or a thing said
    bool spoken_ = false;                        // whether the last thing said has had the focus
    QAccessibleInterface* focus_ = nullptr;      // the focus as last told
    int mark_ = -1;                              // the mark as last seen
    std::vector<QAccessibleInterface*> pendingLetters_;  // new letters of the dispatch
    QString pendingText_;                                // and what it said
    bool settling_ = false;                              // a flush is on its way
    bool gathering_ = false;                             // something said waits for more
    static constexpr int kGather = 100;
    std::unordered_map<const QAccessibleInterface*, qint64> spokenAt_;  // when each took the focus
    QElapsedTimer clock_;
    static constexpr qint64 kHeld = 1500;
    std::unordered_map<const QAccessibleInterface*, QString> spokenLetter_;  // the name each took it with
    static constexpr qint64 kBehind = 1500;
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

bool heldFocus(ScreenWindow* window, const QAccessibleInterface* object) {
    auto* a = window ? dynamic_cast<ScreenAccessible*>(QAccessible::queryAccessibleInterface(window)) : nullptr;
    return a && a->held(object);
}

QAccessibleInterface* factory(const QString&, QObject* object) {
    if (auto* w = qobject_cast<ScreenWindow*>(object)) return new ScreenAccessible(w);
    return nullptr;
}

}  // namespace

namespace {

QtMessageHandler passOn = nullptr;

// Readers ask about the windows of closed screens long after they are gone, and Qt 6.8 warns of
// every such question: thousands of lines in a game by ear, none about a fault of ours.
void quietAboutGoneObjects(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && context.category && std::strcmp(context.category, "qt.accessibility.atspi") == 0 &&
        message.startsWith(QLatin1String("Could not find accessible on path")))
        return;
    passOn(type, context, message);
}

}  // namespace

void installAccessibility(QtHost& host) {
    theHost = &host;
    QAccessible::installFactory(factory);
    if (!passOn) passOn = qInstallMessageHandler(quietAboutGoneObjects);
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
