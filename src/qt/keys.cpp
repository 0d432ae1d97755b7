#include "qt/keys.h"

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-x11.h>

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QKeyEvent>
#include <optional>

#include "qt/letter_keys.h"
#include "qt/wayland_keys.h"

namespace vl::qt {

namespace {

// The X server's keymap as letter keys, read again on the first key after the layouts
// change (setxkbmap, a new keyboard). The active layout comes with each key event.
class X11Layouts : public QAbstractNativeEventFilter {
public:
    X11Layouts() {
        auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        if (!x11 || !x11->connection()) return;
        uint8_t firstEvent = 0;
        if (!xkb_x11_setup_xkb_extension(x11->connection(), XKB_X11_MIN_MAJOR_XKB_VERSION,
                                         XKB_X11_MIN_MINOR_XKB_VERSION, XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS,
                                         nullptr, nullptr, &firstEvent, nullptr))
            return;
        connection_ = x11->connection();
        xkbEvent_ = firstEvent;
        device_ = xkb_x11_get_core_keyboard_device_id(connection_);
        context_ = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
        if (context_) xkb_context_set_log_level(context_, XKB_LOG_LEVEL_CRITICAL);  // the desktop's keymap, not ours to judge
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    X11Layouts(const X11Layouts&) = delete;
    X11Layouts& operator=(const X11Layouts&) = delete;
    ~X11Layouts() override {
        if (context_) xkb_context_unref(context_);
    }

    bool nativeEventFilter(const QByteArray&, void* message, qintptr*) override {
        // The server's XKB events, which Qt asks for itself: a new keyboard (0) or a new map (1).
        const auto* e = static_cast<const xcb_generic_event_t*>(message);
        if ((e->response_type & 0x7f) == xkbEvent_ && e->pad0 <= 1) letters_.reset();
        return false;
    }

    const LetterKeys* letters() {
        if (!letters_ && context_ && device_ >= 0) {
            if (xkb_keymap* keymap = xkb_x11_keymap_new_from_device(context_, connection_, device_,
                                                                    XKB_KEYMAP_COMPILE_NO_FLAGS)) {
                letters_.emplace(keymap);
                xkb_keymap_unref(keymap);
            }
        }
        return letters_ ? &*letters_ : nullptr;
    }

private:
    xcb_connection_t* connection_ = nullptr;
    uint8_t xkbEvent_ = 0;
    int32_t device_ = -1;
    xkb_context* context_ = nullptr;
    std::optional<LetterKeys> letters_;
};

// On X (XWayland included) from the server.
X11Layouts* x11Layouts() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    static X11Layouts layouts;
    return &layouts;
}

// On Wayland from the compositor; where it sends none, letters follow the key symbols alone.
WaylandLayouts* waylandLayouts() {
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) return nullptr;
    // Made once and held by the application: its socket's watch goes with Qt's event loop.
    static WaylandLayouts* layouts = [] {
        auto* l = new WaylandLayouts;
        l->setParent(qGuiApp);
        return l;
    }();
    return layouts;
}

// A letter key's code by the rule for the active layout, 0 for another key, or nothing
// where no keymap answers.
std::optional<int> letterOf(const QKeyEvent& e) {
    if (e.nativeScanCode() == 0) return std::nullopt;
    const LetterKeys* letters = nullptr;
    xkb_layout_index_t layout = 0;
    if (X11Layouts* x11 = x11Layouts()) {
        letters = x11->letters();
        layout = (e.nativeModifiers() >> 13) & 3;  // X reports the group there
    } else if (WaylandLayouts* wayland = waylandLayouts(); wayland && wayland->letters()) {
        // Qt on Wayland gives the key's XKB code and symbol.
        letters = wayland->letters();
        layout = wayland->layoutOf(e.nativeScanCode(), e.nativeVirtualKey());
    }
    if (!letters) return std::nullopt;
    // A level that types no character (the cursor keys on de(neo)'s fourth) is that key.
    const quint32 sym = e.nativeVirtualKey();
    if (sym >= 0xff00 && sym <= 0xffff) return 0;
    return letters->letterOf(e.nativeScanCode(), layout);
}

// With Shift held Qt reports the shifted symbol; the key code is the key's own,
// so map a US layout's shifted symbols back to their keys.
int unshifted(int key) {
    switch (key) {
    case Qt::Key_Exclam: return '1';
    case Qt::Key_At: return '2';
    case Qt::Key_NumberSign: return '3';
    case Qt::Key_Dollar: return '4';
    case Qt::Key_Percent: return '5';
    case Qt::Key_AsciiCircum: return '6';
    case Qt::Key_Ampersand: return '7';
    case Qt::Key_Asterisk: return '8';
    case Qt::Key_ParenLeft: return '9';
    case Qt::Key_ParenRight: return '0';
    case Qt::Key_Colon: return Qt::Key_Semicolon;
    case Qt::Key_Plus: return Qt::Key_Equal;
    case Qt::Key_Less: return Qt::Key_Comma;
    case Qt::Key_Underscore: return Qt::Key_Minus;
    case Qt::Key_Greater: return Qt::Key_Period;
    case Qt::Key_Question: return Qt::Key_Slash;
    case Qt::Key_AsciiTilde: return Qt::Key_QuoteLeft;
    case Qt::Key_BraceLeft: return Qt::Key_BracketLeft;
    case Qt::Key_Bar: return Qt::Key_Backslash;
    case Qt::Key_BraceRight: return Qt::Key_BracketRight;
    case Qt::Key_QuoteDbl: return Qt::Key_Apostrophe;
    default: return key;
    }
}
}  // namespace

void watchKeyboardLayouts() {
    if (X11Layouts* x11 = x11Layouts()) x11->letters();
    waylandLayouts();
}

int keyCodeOf(const QKeyEvent& e) {
    const std::optional<int> letter = letterOf(e);
    if (letter && *letter) return *letter;
    const bool keypad = e.modifiers() & Qt::KeypadModifier;
    if (keypad) {
        switch (e.key()) {
        case Qt::Key_Asterisk: return 106;
        case Qt::Key_Plus: return 107;
        case Qt::Key_Minus: return 109;
        case Qt::Key_Period: case Qt::Key_Comma: return 110;
        case Qt::Key_Slash: return 111;
        default: break;
        }
    }
    const int key = unshifted(e.key());
    // Qt names a key by the upper case of what it typed (ſ gives S): where the keymap has
    // answered, that is no letter key.
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return letter ? 0 : key;
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return keypad ? 96 + (key - Qt::Key_0) : key;
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return 112 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: case Qt::Key_Backtab: return 9;
    case Qt::Key_Return: case Qt::Key_Enter: return 13;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Pause: return 19;
    case Qt::Key_CapsLock: return 20;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    case Qt::Key_Meta: return 91;
    case Qt::Key_Menu: return 93;
    case Qt::Key_NumLock: return 144;
    case Qt::Key_ScrollLock: return 145;
    case Qt::Key_Semicolon: return 186;
    case Qt::Key_Equal: return 187;
    case Qt::Key_Comma: return 188;
    case Qt::Key_Minus: return 189;
    case Qt::Key_Period: return 190;
    case Qt::Key_Slash: return 191;
    case Qt::Key_QuoteLeft: return 192;
    case Qt::Key_BracketLeft: return 219;
    case Qt::Key_Backslash: return 220;
    case Qt::Key_BracketRight: return 221;
    case Qt::Key_Apostrophe: return 222;
    default: return 0;
    }
}

int charCodeOf(const QKeyEvent& e) {
    if (e.key() == Qt::Key_Return || e.key() == Qt::Key_Enter) return 13;
    if (e.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return 0;
    const QString t = e.text();
    if (t.isEmpty()) return 0;
    const char32_t c = t.toUcs4().value(0);
    if (c < 32 && c != 8) return 0;  // Backspace is a character to a text box; other controls are not
    return static_cast<int>(c);
}

}  // namespace vl::qt
