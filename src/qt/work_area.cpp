/*
 * Works out the part of the primary monitor that panels leave free on X11, from what the window
 * manager and the panels publish on the X server. x11FreeArea reads the root window's current
 * desktop, its _NET_WORKAREA list, the client list and any per-monitor GTK work areas, and puts
 * them into a DeskAreas. Only when no per-monitor areas exist does it also read the struts of the
 * mapped top-level and listed windows. freeArea then picks the best of these sources. Requests are
 * sent in batches and their replies are read afterwards, so each batch costs one round trip.
 */
#include "qt/work_area.h"

#include <QGuiApplication>
#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <set>
#include <string>

#include <xcb/xcb.h>

namespace vl::qt {

namespace {

// The area of the monitor each reservation still leaves: a panel reaching into the monitor
// from one edge takes everything up to its inner side.
QRect lessStruts(QRect area, QSize screen, const std::vector<Strut>& struts) {
    // Each strut becomes four rectangles in whole-screen coordinates. An unused edge has zero
    // depth or span, so its rectangle is empty and never intersects. For example, left=48 over
    // rows 0..1079 gives (0,0,48,1080); a monitor area starting at x=0 then starts at x=48. A
    // right panel on another monitor only cuts the area if it reaches into it.
    for (const Strut& s : struts) {
        const QRect left(0, s.leftY0, s.left, s.leftY1 - s.leftY0 + 1);
        const QRect right(screen.width() - s.right, s.rightY0, s.right, s.rightY1 - s.rightY0 + 1);
        const QRect top(s.topX0, 0, s.topX1 - s.topX0 + 1, s.top);
        const QRect bottom(s.bottomX0, screen.height() - s.bottom, s.bottomX1 - s.bottomX0 + 1, s.bottom);
        if (left.intersects(area)) area.setLeft(left.right() + 1);
        if (right.intersects(area)) area.setRight(right.left() - 1);
        if (top.intersects(area)) area.setTop(top.bottom() + 1);
        if (bottom.intersects(area)) area.setBottom(bottom.top() - 1);
    }
    return area;
}

}  // namespace

std::optional<Strut> strutOf(const std::vector<uint32_t>& values, QSize screen) {
    // Each value is capped at 2^20 so that the int cast stays positive and sums like Y1 - Y0 + 1
    // cannot overflow.
    auto v = [&](std::size_t i) { return static_cast<int>(std::min<uint32_t>(values[i], 1u << 20)); };
    Strut s;
    if (values.size() == 4) {
        s.left = v(0), s.right = v(1), s.top = v(2), s.bottom = v(3);
        // The four-value form covers whole edges, so each span ends on the last row or column of
        // the screen.
        s.leftY1 = s.rightY1 = screen.height() - 1;
        s.topX1 = s.bottomX1 = screen.width() - 1;
        return s;
    }
    // Any count other than 4 or 12 is rejected, and that includes the empty vector an unreadable
    // property gives.
    if (values.size() != 12) return std::nullopt;
    s.left = v(0), s.right = v(1), s.top = v(2), s.bottom = v(3);
    s.leftY0 = v(4), s.leftY1 = v(5), s.rightY0 = v(6), s.rightY1 = v(7);
    s.topX0 = v(8), s.topX1 = v(9), s.bottomX0 = v(10), s.bottomX1 = v(11);
    return s;
}

// Picks the per-monitor area that overlaps the primary most. With areas (0,0,1920,1052) and
// (1920,0,1280,1024) and primary (0,0,1920,1080), the first overlaps by 1920*1052 and the second
// by 0, so the first wins. Because the comparison is strictly greater, a tie keeps the earlier
// area, and no overlap never wins.
QRect freeArea(const DeskAreas& desk) {
    const QRect* best = nullptr;
    int bestSize = 0;
    for (const QRect& r : desk.monitorAreas) {
        const QRect common = r & desk.primary;
        if (common.width() * common.height() > bestSize) best = &r, bestSize = common.width() * common.height();
    }
    if (best) return *best & desk.primary;
    if (!desk.struts.empty()) {
        const QRect area = lessStruts(desk.primary, desk.screen, desk.struts);
        // If the struts eat the whole monitor, the unreduced monitor is returned instead of an
        // empty rectangle.
        return area.isEmpty() ? desk.primary : area;
    }
    if (desk.workArea && desk.workArea->intersects(desk.primary)) return *desk.workArea & desk.primary;
    return desk.primary;
}

namespace {

class XReader {
public:
    explicit XReader(xcb_connection_t* c) : c_(c) {}

    // With onlyIfExists set, the server creates no atom, and its reply carries XCB_ATOM_NONE for
    // an unknown name.
    xcb_intern_atom_cookie_t askAtom(const std::string& name, bool onlyIfExists = false) {
        return xcb_intern_atom(c_, onlyIfExists, static_cast<uint16_t>(name.size()), name.c_str());
    }
    xcb_atom_t atom(xcb_intern_atom_cookie_t cookie) {
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c_, cookie, nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(r);
        return a;
    }
    xcb_get_property_cookie_t askCardinals(xcb_window_t w, xcb_atom_t property,
                                           xcb_atom_t type = XCB_ATOM_CARDINAL) {
        // Reads up to 1024 32-bit units from offset 0, without deleting the property.
        return xcb_get_property(c_, 0, w, property, type, 0, 1024);
    }
    std::vector<uint32_t> cardinals(xcb_get_property_cookie_t cookie) {
        std::vector<uint32_t> out;
        if (xcb_get_property_reply_t* r = xcb_get_property_reply(c_, cookie, nullptr)) {
            // Only 32-bit data is taken; any other format, or a missing property, yields an empty
            // vector.
            if (r->format == 32) {
                const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(r));
                out.assign(v, v + xcb_get_property_value_length(r) / 4);
            }
            std::free(r);
        }
        return out;
    }

private:
    xcb_connection_t* c_;
};

// Groups the values as x, y, width, height; fewer than four values left over at the end are
// dropped.
std::vector<QRect> rects(const std::vector<uint32_t>& v) {
    std::vector<QRect> out;
    for (std::size_t i = 0; i + 3 < v.size(); i += 4)
        out.emplace_back(static_cast<int>(v[i]), static_cast<int>(v[i + 1]), static_cast<int>(v[i + 2]),
                         static_cast<int>(v[i + 3]));
    return out;
}

// The struts of the mapped windows among `windows`: the managed ones the window manager
// lists (it may frame a panel) and the top of the tree (no manager frames them).
std::vector<Strut> dockStruts(xcb_connection_t* c, XReader& x, const std::set<xcb_window_t>& windows, QSize screen,
                              xcb_atom_t partialAtom, xcb_atom_t strutAtom) {
    struct Asked {
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_property_cookie_t partial, strut;
    };
    // All three requests go out for every window before any reply is read, so the whole set costs
    // one round trip.
    std::vector<Asked> asked;
    for (xcb_window_t w : windows)
        asked.push_back({xcb_get_window_attributes(c, w), x.askCardinals(w, partialAtom), x.askCardinals(w, strutAtom)});
    std::vector<Strut> out;
    for (const Asked& a : asked) {
        xcb_get_window_attributes_reply_t* attrs = xcb_get_window_attributes_reply(c, a.attributes, nullptr);
        const bool mapped = attrs && attrs->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attrs);
        // Both properties are read before the mapped check so that no asked reply is left unread.
        const std::vector<uint32_t> partial = x.cardinals(a.partial), whole = x.cardinals(a.strut);
        if (!mapped) continue;
        // _NET_WM_STRUT counts only when the partial property lacks twelve values.
        if (auto s = strutOf(partial, screen)) out.push_back(*s);
        else if (auto s4 = strutOf(whole, screen)) out.push_back(*s4);
    }
    return out;
}

std::set<xcb_window_t> topWindows(xcb_connection_t* c, xcb_window_t root) {
    std::set<xcb_window_t> out;
    // Only the direct children of the root.
    if (xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr)) {
        const xcb_window_t* children = xcb_query_tree_children(tree);
        out.insert(children, children + xcb_query_tree_children_length(tree));
        std::free(tree);
    }
    return out;
}

}  // namespace

std::optional<QRect> x11FreeArea(const QRect& primary) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c) return std::nullopt;
    const xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!s) return std::nullopt;
    XReader x(c);
    DeskAreas desk;
    desk.screen = QSize(s->width_in_pixels, s->height_in_pixels);
    desk.primary = primary;
    // Every question asked at once, so that the usual desktop (the first) costs two round trips.
    const xcb_intern_atom_cookie_t asked[] = {x.askAtom("_NET_CURRENT_DESKTOP"), x.askAtom("_NET_WORKAREA"),
                                              x.askAtom("_GTK_WORKAREAS_D0", true), x.askAtom("_NET_WM_STRUT_PARTIAL"),
                                              x.askAtom("_NET_WM_STRUT"), x.askAtom("_NET_CLIENT_LIST")};
    xcb_atom_t atoms[std::size(asked)];
    // atoms follows the order of asked; atoms[2] is NONE when no first-desktop GTK property was
    // ever made.
    for (std::size_t i = 0; i < std::size(asked); ++i) atoms[i] = x.atom(asked[i]);
    const xcb_get_property_cookie_t currentCookie = x.askCardinals(s->root, atoms[0]),
                                    workAreaCookie = x.askCardinals(s->root, atoms[1]),
                                    clientsCookie = x.askCardinals(s->root, atoms[5], XCB_ATOM_WINDOW);
    std::optional<xcb_get_property_cookie_t> firstPerMonitorCookie;
    if (atoms[2] != XCB_ATOM_NONE) firstPerMonitorCookie = x.askCardinals(s->root, atoms[2]);
    const std::vector<uint32_t> current = x.cardinals(currentCookie);
    // Without _NET_CURRENT_DESKTOP, the first desktop is assumed.
    const uint32_t desktop = current.empty() ? 0 : current[0];
    const std::vector<QRect> workAreas = rects(x.cardinals(workAreaCookie));
    const std::vector<uint32_t> clients = x.cardinals(clientsCookie);
    // Mutter's work area of each monitor on the current desktop.
    std::vector<uint32_t> perMonitor;
    if (firstPerMonitorCookie) perMonitor = x.cardinals(*firstPerMonitorCookie);
    // On another desktop, the first desktop's reply, already read, is replaced. Desktop 2, say,
    // asks for "_GTK_WORKAREAS_D2" and pays two more round trips. If that atom does not exist, the
    // list becomes empty.
    if (desktop != 0) {
        const xcb_atom_t a = x.atom(x.askAtom("_GTK_WORKAREAS_D" + std::to_string(desktop), true));
        perMonitor = a != XCB_ATOM_NONE ? x.cardinals(x.askCardinals(s->root, a)) : std::vector<uint32_t>();
    }
    desk.monitorAreas = rects(perMonitor);
    // workArea stays unset when the list has no entry for this desktop.
    if (desktop < workAreas.size()) desk.workArea = workAreas[desktop];
    if (desk.monitorAreas.empty()) {
        // The one work area of the whole screen counts a panel on any monitor against all.
        std::set<xcb_window_t> windows = topWindows(c, s->root);
        // The set merges windows that are both top-level and in the client list, so no strut is
        // counted twice.
        windows.insert(clients.begin(), clients.end());
        desk.struts = dockStruts(c, x, windows, desk.screen, atoms[3], atoms[4]);
    }
    return freeArea(desk);
}

}  // namespace vl::qt
