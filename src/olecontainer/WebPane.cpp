/*
 * Shows a web page in a GTK popup window that is moved into an X11 window of the player.
 * StartEngine must have succeeded before a pane is made, because the constructor uses the shared
 * context it creates. Follow then carries parent, place, zoom and visibility over to the popup,
 * and Withdraw takes it out of the parent again. Addresses are checked both when Navigate is
 * called and when the page itself asks to go somewhere, through the signal handlers connected in
 * the constructor.
 */
#include "olecontainer/WebPane.h"

#include <dlfcn.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

WebKitWebContext* g_context = nullptr;

// The lower-cased text before the first colon; a null or colonless address gives an empty scheme,
// which matches none of the accepted ones.
std::string SchemeOf(const char* uri) {
    const char* colon = uri ? std::strchr(uri, ':') : nullptr;
    if (!colon)
        return std::string();
    std::string scheme(uri, colon);
    for (char& c : scheme)
        c = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return scheme;
}

// Pages may move among web and file addresses, and to the blank page; nothing else opens.
bool MayOpen(const char* uri) {
    const std::string scheme = SchemeOf(uri);
    // The blank page is compared as a whole, so other addresses of the about scheme are refused.
    return scheme == "http" || scheme == "https" || scheme == "file" ||
           (uri && std::strcmp(uri, "about:blank") == 0);
}

void OnDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer) {
    webkit_download_cancel(download);
}

// Each path settles the decision by use or ignore and returns TRUE, which keeps WebKit's default
// handling from running as well.
gboolean OnDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                        gpointer) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        // What the engine cannot show would become a download: refused.
        if (!webkit_response_policy_decision_is_mime_type_supported(
                WEBKIT_RESPONSE_POLICY_DECISION(decision)))
            webkit_policy_decision_ignore(decision);
        else
            webkit_policy_decision_use(decision);
        return TRUE;
    }
    // The cast holds because responses have returned above; the remaining types are navigation
    // decisions.
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        // A link for a new window loads in the pane.
        webkit_policy_decision_ignore(decision);
        if (MayOpen(uri))
            webkit_web_view_load_uri(view, uri);
        return TRUE;
    }
    if (MayOpen(uri))
        webkit_policy_decision_use(decision);
    else
        webkit_policy_decision_ignore(decision);
    return TRUE;
}

GtkWidget* OnCreate(WebKitWebView* view, WebKitNavigationAction* action, gpointer) {
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (MayOpen(uri))
        webkit_web_view_load_uri(view, uri);
    // Null tells WebKit that no new view was made; the address loads in the present one instead.
    return nullptr;
}

// The library stays loaded once the engine has started: the engine's threads run its code until the end.
void PinLibrary() {
    Dl_info info{};
    // RTLD_NOLOAD only finds the library already in memory, and RTLD_NODELETE then marks it to
    // stay there through any later dlclose.
    if (dladdr(reinterpret_cast<void*>(&PinLibrary), &info) && info.dli_fname)
        dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

} // namespace

struct WebPane::Parts {
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
};

bool WebPane::StartEngine() {
    // -1 means not tried, 0 failed, 1 running. It is set to 0 before the first attempt, so a
    // failure is final and later calls do not try again.
    static int started = -1;
    if (started >= 0)
        return started == 1;
    started = 0;
    if (!std::getenv("DISPLAY"))
        return false;
    // The player's C locale stays as it is.
    gtk_disable_setlocale();
    // Follow and Withdraw work with X11 window ids, so no other backend will do; the choice must
    // come before gtk_init_check opens the display.
    gdk_set_allowed_backends("x11");
    if (!gtk_init_check(nullptr, nullptr))
        return false;
    PinLibrary();
    g_context = webkit_web_context_new_ephemeral();
    webkit_web_context_set_cache_model(g_context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    g_signal_connect(g_context, "download-started", G_CALLBACK(OnDownloadStarted), nullptr);
    started = 1;
    return true;
}

// Narrower than MayOpen: the blank page is not accepted here.
bool WebPane::IsLoadableAddress(const std::string& address) {
    const std::string scheme = SchemeOf(address.c_str());
    return scheme == "http" || scheme == "https" || scheme == "file";
}

WebPane::WebPane() : m_parts(std::make_unique<Parts>()) {
    m_parts->view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(g_context));
    WebKitSettings* settings = webkit_web_view_get_settings(m_parts->view);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    g_signal_connect(m_parts->view, "decide-policy", G_CALLBACK(OnDecidePolicy), nullptr);
    g_signal_connect(m_parts->view, "create", G_CALLBACK(OnCreate), nullptr);
    m_parts->window = gtk_window_new(GTK_WINDOW_POPUP);
    gtk_container_add(GTK_CONTAINER(m_parts->window), GTK_WIDGET(m_parts->view));
    gtk_widget_show(GTK_WIDGET(m_parts->view));
    // Creates the X window without showing it, so that Follow has an id to reparent.
    gtk_widget_realize(m_parts->window);
}

WebPane::~WebPane() {
    // The view is a child of this window and goes with it.
    if (m_parts->window)
        gtk_widget_destroy(m_parts->window);
}

// Called on every pump of messages, so it compares with the last applied state and passes on only
// what changed.
void WebPane::Follow(const QRVNativePlacement& placement) {
    GdkWindow* gdkWindow = gtk_widget_get_window(m_parts->window);
    if (!gdkWindow)
        return;
    Display* display = GDK_WINDOW_XDISPLAY(gdkWindow);
    const Window window = GDK_WINDOW_XID(gdkWindow);
    // A parent that went away meanwhile must not end the run: errors of these calls are dropped.
    GdkDisplay* gdkDisplay = gdk_window_get_display(gdkWindow);
    gdk_x11_display_error_trap_push(gdkDisplay);
    // X11 rejects windows of zero size; an empty placement is held at 1 by 1 and hidden further
    // down.
    const int32_t width = std::max(1, placement.width), height = std::max(1, placement.height);
    if (placement.parent != m_parent) {
        XReparentWindow(display, window, Window(placement.parent), placement.x, placement.y);
        m_parent = placement.parent;
        // Forgets the old geometry, which was relative to the former parent.
        m_placed = QRVNativePlacement{};
    }
    if (placement.x != m_placed.x || placement.y != m_placed.y || width != m_placed.width ||
        height != m_placed.height) {
        gtk_window_move(GTK_WINDOW(m_parts->window), placement.x, placement.y);
        gtk_window_resize(GTK_WINDOW(m_parts->window), width, height);
        // The GTK calls tell the toolkit its new size, while this one places the X window directly
        // inside the foreign parent.
        XMoveResizeWindow(display, window, placement.x, placement.y, unsigned(width), unsigned(height));
        m_placed = placement;
        m_placed.width = width;
        m_placed.height = height;
    }
    // The page is drawn at the zoom the player's own pixels show at, so that it keeps its size beside them.
    const double zoom = placement.zoom > 0 ? placement.zoom : 1;
    if (zoom != m_zoom) {
        webkit_web_view_set_zoom_level(m_parts->view, zoom);
        m_zoom = zoom;
    }
    // Uses the size as given, not the one raised to 1, so an empty placement hides the pane.
    const bool show = placement.visible && placement.width > 0 && placement.height > 0;
    if (show != m_shown) {
        if (show)
            gtk_widget_show(m_parts->window);
        else
            gtk_widget_hide(m_parts->window);
        m_shown = show;
    }
    XFlush(display);
    gdk_x11_display_error_trap_pop_ignored(gdkDisplay);
}

// Must run before the player's window is destroyed, since X11 destroys child windows with their
// parent; moving to the root window saves the pane's own. A second call finds no parent and stops
// early.
void WebPane::Withdraw() {
    if (m_shown)
        gtk_widget_hide(m_parts->window);
    m_shown = false;
    GdkWindow* gdkWindow = gtk_widget_get_window(m_parts->window);
    if (!gdkWindow || !m_parent)
        return;
    Display* display = GDK_WINDOW_XDISPLAY(gdkWindow);
    GdkDisplay* gdkDisplay = gdk_window_get_display(gdkWindow);
    gdk_x11_display_error_trap_push(gdkDisplay);
    XReparentWindow(display, GDK_WINDOW_XID(gdkWindow), DefaultRootWindow(display), 0, 0);
    XFlush(display);
    gdk_x11_display_error_trap_pop_ignored(gdkDisplay);
    // Makes the next Follow see a changed parent and move the window in again.
    m_parent = 0;
}

void WebPane::Navigate(const std::string& address) {
    if (!IsLoadableAddress(address))
        return;
    // The first accepted address becomes the home page, and later ones leave it alone.
    if (m_home.empty())
        m_home = address;
    webkit_web_view_load_uri(m_parts->view, address.c_str());
}

void WebPane::Stop() {
    webkit_web_view_stop_loading(m_parts->view);
}
void WebPane::GoBack() {
    webkit_web_view_go_back(m_parts->view);
}
void WebPane::GoForward() {
    webkit_web_view_go_forward(m_parts->view);
}

// Does nothing until Navigate has accepted an address.
void WebPane::GoHome() {
    if (!m_home.empty())
        webkit_web_view_load_uri(m_parts->view, m_home.c_str());
}

bool WebPane::IsLoading() const {
    return webkit_web_view_is_loading(m_parts->view);
}
