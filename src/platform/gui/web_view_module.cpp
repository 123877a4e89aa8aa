// The browser box's web view on WebKitGTK: the module's side of
// web_view_module.h, built as quorvane-webview.so.
#include "platform/gui/web_view_module.h"

#include <webkit2/webkit2.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace quorvane {

namespace {

// The address the start page is shown under.
constexpr char kStartPageAddress[] = "about:blank";

// What a view needs in its handlers; freed with the view.
struct ViewState {
  const WebViewHost* host = nullptr;
  void* owner = nullptr;
  bool startPagePending = true;  // the start page's own load is still to come
};

GtkWidget* OnWebViewCreate(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
  auto* state = static_cast<ViewState*>(data);
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
  // A browser would open the window; it opens in the user's default
  // browser, never in a second web view of ours.
  state->host->openElsewhere(state->owner, uri != nullptr ? uri : "", true);
  return nullptr;
}

// The box shows its own start page and nothing else. Any other navigation
// in it, by a link, a form or a script, goes to the default browser
// instead, and nothing is ever saved to disk from it.
gboolean OnWebViewDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                               gpointer data) {
  auto* state = static_cast<ViewState*>(data);
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      WebKitNavigationAction* action =
          webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      WebKitURIRequest* request = webkit_navigation_action_get_request(action);
      const char* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
      std::string_view address = uri != nullptr ? uri : "";
      if (state->startPagePending && address == kStartPageAddress) {
        state->startPagePending = false;
        webkit_policy_decision_use(decision);
        return TRUE;
      }
      webkit_policy_decision_ignore(decision);
      state->host->openElsewhere(state->owner, uri != nullptr ? uri : "", false);
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
      // A response the view cannot show would otherwise be downloaded.
      if (!webkit_response_policy_decision_is_mime_type_supported(WEBKIT_RESPONSE_POLICY_DECISION(decision))) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
      }
      return FALSE;
    default:
      // A new window goes on to the create signal, which hands it to the
      // default browser.
      return FALSE;
  }
}

// Only the items that copy something to the clipboard stay: every other one
// opens a page, saves a file or moves through the box's history.
bool CopiesOnly(WebKitContextMenuAction action) {
  switch (action) {
    case WEBKIT_CONTEXT_MENU_ACTION_COPY:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_URL_TO_CLIPBOARD:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_VIDEO_LINK_TO_CLIPBOARD:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_AUDIO_LINK_TO_CLIPBOARD:
    case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
      return true;
    default:
      return false;
  }
}

gboolean OnWebViewContextMenu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, gpointer) {
  // Removing an item frees its own link of the menu's list and no other, so
  // the walk goes on from the link after it, taken first.
  for (GList* it = webkit_context_menu_get_items(menu); it != nullptr;) {
    auto* item = static_cast<WebKitContextMenuItem*>(it->data);
    it = it->next;
    if (!CopiesOnly(webkit_context_menu_item_get_stock_action(item))) webkit_context_menu_remove(menu, item);
  }
  // Handled, so no menu shows, when nothing is left.
  return webkit_context_menu_get_n_items(menu) == 0 ? TRUE : FALSE;
}

// The engine's own ways to save a file (the context menu's "download
// linked file" among them) would write into the download folder without
// asking.
void OnDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer view) {
  if (webkit_download_get_web_view(download) == view) webkit_download_cancel(download);
}

// The page may ask for the user's place, camera, microphone, notifications,
// the pointer, the clipboard or media keys; the box needs none of them, so
// it refuses each one itself, whatever the engine's own answer would be.
gboolean OnPermissionRequest(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
  webkit_permission_request_deny(request);
  return TRUE;
}

// Whether the engine's sandbox can run the web process here: its helpers
// are installed where the engine runs them from, and this system lets them
// make namespaces (some switch user namespaces off). Asked once, before the
// first web process starts, because the engine ends the whole program when
// it cannot start a sandboxed process. Empty when it can, else why not.
std::string SandboxUnavailable() {
  for (const char* helper : {"/usr/bin/bwrap", "/usr/bin/xdg-dbus-proxy"}) {
    if (!g_file_test(helper, G_FILE_TEST_IS_EXECUTABLE)) return std::string(helper) + " is not installed";
  }
  // The namespaces, and the process and device folders mounted in them,
  // that the engine's sandbox makes too.
  const char* argv[] = {"/usr/bin/bwrap", "--unshare-all", "--die-with-parent", "--ro-bind", "/", "/",
                        "--proc", "/proc", "--dev", "/dev", "true", nullptr};
  gchar* errors = nullptr;
  int status = 0;
  GError* error = nullptr;
  if (!g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_STDOUT_TO_DEV_NULL, nullptr, nullptr, nullptr,
                    &errors, &status, &error)) {
    std::string why = error->message;
    g_error_free(error);
    return why;
  }
  std::string why;
  if (!g_spawn_check_wait_status(status, nullptr)) {
    why = errors != nullptr && errors[0] != '\0' ? g_strstrip(errors) : "bwrap cannot make namespaces";
  }
  g_free(errors);
  return why;
}

struct Engine {
  WebKitWebContext* context;
  bool sandboxed;
};

// Nothing the box sees outlives the program: no disk cache, no HSTS list,
// no cookies, no local storage. The web process runs in the engine's
// sandbox where the system offers one; where it does not, the box still
// shows its page, with the page's scripts off, since the start page needs
// none and a script is what would reach a flaw of the engine.
Engine StartEngine() {
  WebKitWebContext* context = webkit_web_context_new_ephemeral();
  const std::string unavailable = SandboxUnavailable();
  if (unavailable.empty()) {
    webkit_web_context_set_sandbox_enabled(context, TRUE);
  } else {
    std::fprintf(stderr, "quorvane: no sandbox for the browser box (%s): its page runs without scripts\n",
                 unavailable.c_str());
  }
  return {context, unavailable.empty()};
}

// One engine for every view, kept for the whole process like the engine's
// own default one.
const Engine& SharedEngine() {
  static const Engine engine = StartEngine();
  return engine;
}

GtkWidget* CreateWebView(const WebViewHost* host, void* owner, const char* html) {
  const Engine& engine = SharedEngine();
  GtkWidget* view = webkit_web_view_new_with_context(engine.context);
  auto* state = new ViewState{host, owner};
  g_object_set_data_full(G_OBJECT(view), "quorvane-view-state", state,
                         [](gpointer data) { delete static_cast<ViewState*>(data); });
  WebKitSettings* settings = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view));
  // The middle of the five text sizes: the engine's own default size.
  webkit_settings_set_zoom_text_only(settings, TRUE);
  webkit_web_view_set_zoom_level(WEBKIT_WEB_VIEW(view), 1.0);
  // The box shows one static page: composited drawing on the graphics card
  // buys it nothing and costs its web process about a quarter of its memory.
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  // No inspector: it would show the page's insides and run any script in
  // it.
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  if (!engine.sandboxed) webkit_settings_set_enable_javascript_markup(settings, FALSE);
  g_signal_connect(view, "permission-request", G_CALLBACK(OnPermissionRequest), nullptr);
  g_signal_connect(view, "create", G_CALLBACK(OnWebViewCreate), state);
  g_signal_connect(view, "decide-policy", G_CALLBACK(OnWebViewDecidePolicy), state);
  g_signal_connect(view, "context-menu", G_CALLBACK(OnWebViewContextMenu), nullptr);
  // The context outlives the view: the handler goes with the view.
  g_signal_connect_object(webkit_web_view_get_context(WEBKIT_WEB_VIEW(view)), "download-started",
                          G_CALLBACK(OnDownloadStarted), view, GConnectFlags(0));
  gtk_widget_show(view);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), html, kStartPageAddress);
  return view;
}

constexpr WebViewOps kOps{kWebViewAbiVersion, CreateWebView};

}  // namespace

extern "C" const WebViewOps* QuorvaneWebViewOps() { return &kOps; }

}  // namespace quorvane
