// Test drivers on GTK, XTest (through GDK) and WebKitGTK.
#include "platform/gui/toolkit_testing.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cmath>
#include <cstdio>

#include "platform/gui/gtk_text.h"
#include "platform/gui/window_internal.h"

namespace quorvane {

// Dispatches every source of the default main context that is ready, without blocking, and returns
// once an iteration finds nothing to dispatch. It must run on the window thread, since only that
// thread's loop dispatches what RunOnWindowThread and the message boxes hand to it.
void PumpWindowEvents() {
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

// Pumps, then tests `done`, then tests the deadline, so a condition that turns true in the last
// round still counts; between rounds it sleeps 2 ms. Even with a zero or negative timeout one
// round runs. With 2000 ms the loop makes at most about a thousand rounds, fewer when pumping
// itself takes time.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    PumpWindowEvents();
    if (done()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    g_usleep(2000);
  }
}

// The step moves to the heap and the timeout source owns it: the destroy callback deletes it when
// the source is removed, either because the step returned true or because the source was destroyed
// otherwise. The step runs on whichever thread iterates the default context, every `intervalMs`
// milliseconds.
void RepeatUntilDone(std::function<bool()> step, int intervalMs) {
  auto* owned = new std::function<bool()>(std::move(step));
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, static_cast<guint>(intervalMs),
      [](gpointer data) -> gboolean { return (*static_cast<std::function<bool()>*>(data))() ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE; },
      owned, [](gpointer data) { delete static_cast<std::function<bool()>*>(data); });
}

namespace {

// The widget that receives pointer input for a control.
GtkWidget* InputWidget(Control* control) { return control->widget != nullptr ? control->widget : control->outer; }

// A round trip to the server, so that every request sent has been processed and its events queued,
// followed by a pump that lets the toolkit take in what it can.
void SyncDisplay() {
  gdk_display_sync(gdk_display_get_default());
  PumpWindowEvents();
}

// Button releases the toolkit has taken in, so that a click can wait for its
// own: the server has queued the events once the display is synced, but the
// toolkit may read them a round of its loop later.
unsigned buttonReleasesSeen = 0;

// Installed in place of the toolkit's own event handler, so it must hand every event on to
// gtk_main_do_event or the toolkit would receive none. The counter is touched only on the window
// thread.
void CountButtonReleases(GdkEvent* event, gpointer) {
  if (event->type == GDK_BUTTON_RELEASE) ++buttonReleasesSeen;
  gtk_main_do_event(event);
}

}  // namespace

// `x` and `y` are logical pixels from the top left of the control's input widget; for a list they
// count from the top left of its rows area instead.
void ClickAt(Control* control, int x, int y, int button) {
  GtkWidget* widget = InputWidget(control);
  int left = 0;
  int top = 0;
  if (control->kind == ControlKind::kList) {
    // The rows area, below the column titles.
    gdk_window_get_origin(gtk_tree_view_get_bin_window(GTK_TREE_VIEW(widget)), &left, &top);
  } else {
    // The widget's offset inside its toplevel plus the toplevel's position on the screen gives the
    // widget's screen origin.
    GtkWidget* toplevel = gtk_widget_get_toplevel(widget);
    int tx = 0;
    int ty = 0;
    gtk_widget_translate_coordinates(widget, toplevel, 0, 0, &tx, &ty);
    gdk_window_get_origin(gtk_widget_get_window(toplevel), &left, &top);
    left += tx;
    top += ty;
  }
  // XTest input goes through the server like a real mouse's; events sent to
  // a window directly would bypass the toolkit's input devices.
  static const bool counting = (gdk_event_handler_set(CountButtonReleases, nullptr, nullptr), true);
  (void)counting;
  // Taken before any event is sent, so the wait below ends on this click's release and not on an
  // earlier one.
  const unsigned releasesBefore = buttonReleasesSeen;
  Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  // The toolkit counts in logical pixels, the server in device pixels.
  const int scale = gtk_widget_get_scale_factor(widget);
  // Screen -1 moves the pointer on the current screen. With a scale of 2, a widget at logical 100
  // and x = 10, the pointer goes to device pixel 220.
  XTestFakeMotionEvent(display, -1, (left + x) * scale, (top + y) * scale, CurrentTime);
  XFlush(display);
  SyncDisplay();
  // Press and release go out together, a quick click as a hand makes it:
  // a release that the server stamps more than half a second after its
  // press (a busy machine between the two) closes the menu the press
  // opened, as it does for a user who holds the button that long.
  XTestFakeButtonEvent(display, static_cast<unsigned>(button), True, CurrentTime);
  XTestFakeButtonEvent(display, static_cast<unsigned>(button), False, CurrentTime);
  XFlush(display);
  SyncDisplay();
  // Waits at most 2 s for the release to reach the toolkit; on timeout the click simply returns,
  // and the caller is not told.
  PumpUntil([&] { return buttonReleasesSeen != releasesBefore; }, 2000);
}

// The middle of the widget's allocation, halved with integer division: a width of 75 gives x = 37.
void ClickControl(Control* control, int button) {
  GtkAllocation area;
  gtk_widget_get_allocation(InputWidget(control), &area);
  ClickAt(control, area.width / 2, area.height / 2, button);
}

// Emits the button's clicked signal directly; no pointer event passes through the server, so
// neither focus nor pointer position changes.
void PressButton(Control* button) { gtk_button_clicked(GTK_BUTTON(button->widget)); }

// The text is UTF-8 and goes in unconverted, replacing the whole contents of the entry; the copy
// gives it a terminating zero.
void PasteUtf8Text(Control* edit, std::string_view utf8) {
  const std::string text(utf8);
  gtk_entry_set_text(GTK_ENTRY(edit->widget), text.c_str());
}

namespace {

// Every toplevel window of the process, newest first.
std::vector<GtkWidget*> Toplevels() {
  // The list and its order are copied out, and the GList that GTK returns is freed; the windows
  // themselves are not referenced.
  std::vector<GtkWidget*> windows;
  GList* all = gtk_window_list_toplevels();
  for (GList* it = all; it != nullptr; it = it->next) windows.push_back(static_cast<GtkWidget*>(it->data));
  g_list_free(all);
  return windows;
}

// Only visible message dialogs count, and the list is reversed, so the oldest open box comes
// first.
std::vector<GtkWidget*> MessageBoxWidgets() {
  std::vector<GtkWidget*> boxes;
  for (GtkWidget* widget : Toplevels()) {
    // The program makes no message dialog but its message boxes.
    if (GTK_IS_MESSAGE_DIALOG(widget) && gtk_widget_get_visible(widget)) {
      boxes.push_back(widget);
    }
  }
  // Newest toplevels come first in GTK's list.
  return {boxes.rbegin(), boxes.rend()};
}

// The dialog's primary text as UTF-8; g_object_get hands back a copy, which is freed here.
std::string BoxText(GtkWidget* box) {
  gchar* text = nullptr;
  g_object_get(box, "text", &text, nullptr);
  std::string out = text != nullptr ? text : "";
  g_free(text);
  return out;
}

}  // namespace

// Titles and texts are converted to code page 936. The modal flag tells a box shown from the
// window thread, which ShowBox makes modal, from one shown for a worker.
std::vector<MessageBoxInfo> OpenMessageBoxes() {
  std::vector<MessageBoxInfo> out;
  for (GtkWidget* box : MessageBoxWidgets()) {
    const char* title = gtk_window_get_title(GTK_WINDOW(box));
    out.push_back({Utf8ToGbk(title != nullptr ? title : ""), Utf8ToGbk(BoxText(box)),
                   gtk_window_get_modal(GTK_WINDOW(box)) != FALSE});
  }
  return out;
}

// The title is compared in UTF-8. Only the oldest box with that title is answered, even when
// several share it; the response runs OnBoxResponse, which destroys the box and wakes its waiting
// caller.
bool CloseMessageBox(std::string_view title) {
  std::string wanted = GbkToUtf8(title);
  for (GtkWidget* box : MessageBoxWidgets()) {
    const char* current = gtk_window_get_title(GTK_WINDOW(box));
    if (current != nullptr && wanted == current) {
      gtk_dialog_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
      return true;
    }
  }
  return false;
}

// Both conditions are needed: the view can report that it has stopped loading while the progress
// has not yet reached 1.0, and the other way round.
bool WebViewLoaded(Control* view) {
  if (view->kind != ControlKind::kWebView || view->widget == nullptr) return false;
  WebKitWebView* web = WEBKIT_WEB_VIEW(view->widget);
  return !webkit_web_view_is_loading(web) && webkit_web_view_get_estimated_load_progress(web) >= 1.0;
}

namespace {

// Lives on WebViewRunScript's stack; OnScriptDone fills it in and sets `done` last.
struct ScriptResult {
  bool done = false;
  std::string value;
};

// Errors are not inspected: a failed script or a result that is not a string leaves `value` empty,
// and `done` is set in every case, so the waiting loop ends.
void OnScriptDone(GObject* source, GAsyncResult* result, gpointer data) {
  auto* out = static_cast<ScriptResult*>(data);
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
  if (value != nullptr) {
    if (jsc_value_is_string(value)) {
      gchar* text = jsc_value_to_string(value);
      out->value = text;
      g_free(text);
    }
    g_object_unref(value);
  }
  out->done = true;
}

}  // namespace

// The script is passed as given, with length -1 meaning up to its terminating zero; the result
// comes back converted from UTF-8 to code page 936, and empty when it is not a string.
std::string WebViewRunScript(Control* view, std::string_view script) {
  if (view->kind != ControlKind::kWebView || view->widget == nullptr) return {};
  const std::string source(script);
  ScriptResult result;
  webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(view->widget), source.c_str(), -1, nullptr, nullptr, nullptr,
                                      OnScriptDone, &result);
  PumpUntil([&] { return result.done; });
  return Utf8ToGbk(result.value);
}

// The script scrolls the link to the middle of the view and returns its centre in the page's
// viewport coordinates as "x,y", or an empty string when there is no link at `index`. For that
// empty string sscanf matches nothing, so the result is false and `x` and `y` are left unchanged.
bool WebViewLinkPoint(Control* view, int index, int& x, int& y) {
  if (!WebViewLoaded(view)) return false;
  std::string script = "(function(){var a=document.links[" + std::to_string(index) +
                       "]; if(!a) return ''; a.scrollIntoView({block:'center'});"
                       " var r=a.getBoundingClientRect();"
                       " return Math.round(r.left+r.width/2)+','+Math.round(r.top+r.height/2);})()";
  return std::sscanf(WebViewRunScript(view, script).c_str(), "%d,%d", &x, &y) == 2;
}

// The address the view currently shows, converted to code page 936; empty for a view that is not a
// web view or has none.
std::string WebViewAddress(Control* view) {
  if (view->kind != ControlKind::kWebView || view->widget == nullptr) return {};
  const char* uri = webkit_web_view_get_uri(WEBKIT_WEB_VIEW(view->widget));
  return Utf8ToGbk(uri != nullptr ? uri : "");
}

namespace {

// Flags set by the download's signal handlers; lives on DownloadInWebView's stack.
struct DownloadEnd {
  bool finished = false;
  bool failed = false;
};

}  // namespace

// Starts the download and waits up to 30 s for it to end. It returns the local path written,
// unconverted, or an empty string on failure, on timeout, or for a view that is not a web view.
std::string DownloadInWebView(Control* view, std::string_view address) {
  if (view->kind != ControlKind::kWebView || view->widget == nullptr) return {};
  const std::string uri = GbkToUtf8(address);
  WebKitDownload* download = webkit_web_view_download_uri(WEBKIT_WEB_VIEW(view->widget), uri.c_str());
  DownloadEnd end;
  // The leading `+` turns the capture-free lambda into a plain function pointer, which G_CALLBACK
  // needs.
  g_signal_connect(download, "failed", G_CALLBACK(+[](WebKitDownload*, GError*, gpointer data) {
                     static_cast<DownloadEnd*>(data)->failed = true;
                   }),
                   &end);
  // Emitted last, after a failure too.
  g_signal_connect(download, "finished",
                   G_CALLBACK(+[](WebKitDownload*, gpointer data) { static_cast<DownloadEnd*>(data)->finished = true; }),
                   &end);
  PumpUntil([&] { return end.finished; }, 30000);
  // `end` dies when this function returns, so its handlers must be disconnected before then; a
  // download still running after the timeout would otherwise write to it.
  g_signal_handlers_disconnect_by_data(download, &end);
  std::string written;
  const char* destination = webkit_download_get_destination(download);
  if (end.finished && !end.failed && destination != nullptr) {
    // Older engines give the destination as a file URI.
    gchar* path = g_filename_from_uri(destination, nullptr, nullptr);
    // When the destination is not a file URI, it is taken as a path just as it stands.
    written = path != nullptr ? path : destination;
    g_free(path);
  }
  // Releases the reference that webkit_web_view_download_uri handed to this caller.
  g_object_unref(download);
  return written;
}

// The user's XDG download folder, or the home folder when none is configured.
std::string DownloadFolder() {
  const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  return folder != nullptr ? folder : g_get_home_dir();
}

namespace {

// The type names of permission requests in the order they came, kept for the life of the process
// and never cleared.
std::vector<std::string> permissionRequests;

// Runs before any handler of the signal, so it sees every request, also
// those that a handler answers and stops.
gboolean RecordPermissionRequest(GSignalInvocationHint*, guint count, const GValue* values, gpointer) {
  // values[0] holds the web view that emitted the signal and values[1] holds the request, the
  // signal's first argument.
  if (count >= 2) {
    GObject* request = static_cast<GObject*>(g_value_get_object(&values[1]));
    if (request != nullptr) permissionRequests.push_back(G_OBJECT_TYPE_NAME(request));
  }
  return TRUE;  // stays installed
}

}  // namespace

// The hook is installed on the first call, exactly once, so requests made before that call are not
// recorded. Each call returns a copy of everything recorded so far.
std::vector<std::string> WebViewPermissionRequests() {
  static const bool installed = [] {
    guint signal = g_signal_lookup("permission-request", WEBKIT_TYPE_WEB_VIEW);
    g_signal_add_emission_hook(signal, 0, RecordPermissionRequest, nullptr, nullptr);
    return true;
  }();
  (void)installed;
  return permissionRequests;
}

// Turns on media streams, with mock capture devices rather than real ones, and encrypted media in
// this view's settings.
void LetWebViewPageAsk(Control* view) {
  if (view->kind != ControlKind::kWebView || view->widget == nullptr) return;
  WebKitSettings* settings = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view->widget));
  webkit_settings_set_enable_media_stream(settings, TRUE);
  webkit_settings_set_enable_mock_capture_devices(settings, TRUE);
  webkit_settings_set_enable_encrypted_media(settings, TRUE);
}

// Loads `utf8Html` with `address` as its base address and waits up to 30 s until the view shows
// exactly that address and has finished loading.
bool LoadPageInWebView(Control* view, std::string_view utf8Html, std::string_view address) {
  if (view->kind != ControlKind::kWebView || view->widget == nullptr) return false;
  WebKitWebView* web = WEBKIT_WEB_VIEW(view->widget);
  const std::string html(utf8Html);
  const std::string uri(address);
  // The view's navigation rule is its decide-policy handler: held back for
  // this one load, the engine's own rule lets it through.
  const auto heldBack = GSignalMatchType(G_SIGNAL_MATCH_ID | G_SIGNAL_MATCH_UNBLOCKED);
  const guint decidePolicy = g_signal_lookup("decide-policy", WEBKIT_TYPE_WEB_VIEW);
  std::vector<gulong> blocked;
  // Each search finds one unblocked handler; once blocked, a handler no longer matches, so the
  // loop ends when the search returns 0.
  while (gulong handler = g_signal_handler_find(web, heldBack, decidePolicy, 0, nullptr, nullptr, nullptr)) {
    g_signal_handler_block(web, handler);
    blocked.push_back(handler);
  }
  webkit_web_view_load_html(web, html.c_str(), uri.c_str());
  // Comparing the shown address keeps the finished state of the page shown before from passing for
  // this load.
  const bool loaded = PumpUntil(
      [&] {
        const char* shown = webkit_web_view_get_uri(web);
        return shown != nullptr && uri == shown && WebViewLoaded(view);
      },
      30000);
  // Runs on timeout as well, so the view's own navigation rule always comes back.
  for (gulong handler : blocked) g_signal_handler_unblock(web, handler);
  return loaded;
}

// True once the inspector has created its own web view, within 3 s of being asked to show.
bool ShowWebInspector(Control* view) {
  if (view->kind != ControlKind::kWebView || view->widget == nullptr) return false;
  WebKitWebInspector* inspector = webkit_web_view_get_inspector(WEBKIT_WEB_VIEW(view->widget));
  webkit_web_inspector_show(inspector);
  return PumpUntil([&] { return webkit_web_inspector_get_web_view(inspector) != nullptr; }, 3000);
}

namespace {

// Toolkit menus shown on the screen, whoever made them.
std::vector<GtkMenuShell*> ShownMenus() {
  // A popped-up menu sits in a toplevel window of its own as that window's only child; mapped
  // marks it as being on the screen.
  std::vector<GtkMenuShell*> menus;
  for (GtkWidget* window : Toplevels()) {
    GtkWidget* child = GTK_IS_BIN(window) ? gtk_bin_get_child(GTK_BIN(window)) : nullptr;
    if (child != nullptr && GTK_IS_MENU(child) && gtk_widget_get_mapped(child)) {
      menus.push_back(GTK_MENU_SHELL(child));
    }
  }
  return menus;
}

}  // namespace

// The labels of visible items, separators skipped, in the order of every shown menu, converted to
// code page 936.
std::vector<std::string> ShownMenuItems() {
  std::vector<std::string> labels;
  for (GtkMenuShell* menu : ShownMenus()) {
    GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
    for (GList* it = children; it != nullptr; it = it->next) {
      auto* item = static_cast<GtkWidget*>(it->data);
      if (!GTK_IS_MENU_ITEM(item) || GTK_IS_SEPARATOR_MENU_ITEM(item) || !gtk_widget_get_visible(item)) continue;
      const char* label = gtk_menu_item_get_label(GTK_MENU_ITEM(item));
      std::string text = label != nullptr ? label : "";
      // As shown: without the underscore that marks the access key.
      if (gtk_menu_item_get_use_underline(GTK_MENU_ITEM(item))) std::erase(text, '_');
      labels.push_back(Utf8ToGbk(text));
    }
    g_list_free(children);
  }
  return labels;
}

// Cancels each shown menu as if the user had dismissed it.
void CloseShownMenus() {
  for (GtkMenuShell* menu : ShownMenus()) gtk_menu_shell_cancel(menu);
}

bool FrameResizable(Frame* frame) { return gtk_window_get_resizable(GTK_WINDOW(frame->window)) != FALSE; }

// Read from the X server only: on Wayland, or before the window is realized, both fields stay
// empty. XGetClassHint returns nonzero on success, and its strings are freed with XFree.
WindowClassHint FrameWindowClass(Frame* frame) {
  WindowClassHint out;
  GdkWindow* shown = gtk_widget_get_window(frame->window);
  if (shown == nullptr || !GDK_IS_X11_WINDOW(shown)) return out;
  XClassHint hint{};
  if (XGetClassHint(GDK_WINDOW_XDISPLAY(shown), GDK_WINDOW_XID(shown), &hint) != 0) {
    out.instance = hint.res_name != nullptr ? hint.res_name : "";
    out.className = hint.res_class != nullptr ? hint.res_class : "";
    XFree(hint.res_name);
    XFree(hint.res_class);
  }
  return out;
}

int FrameScaleFactor(Frame* frame) { return gtk_widget_get_scale_factor(frame->window); }

// The name that ToolkitInit set as the default for every window; empty when none is set.
std::string DefaultIconName() {
  const char* name = gtk_window_get_default_icon_name();
  return name != nullptr ? name : "";
}

// The header bar's own decoration layout string, which names its title buttons; empty when the bar
// has none set.
std::string FrameTitleButtons(Frame* frame) {
  const char* layout = gtk_header_bar_get_decoration_layout(GTK_HEADER_BAR(frame->header));
  return layout != nullptr ? layout : "";
}

bool FrameShown(Frame* frame) { return gtk_widget_get_mapped(frame->window) != FALSE; }

// The frame's title, converted from UTF-8 to code page 936; empty when the frame has no title.
std::string FrameTitle(Frame* frame) {
  const char* title = gtk_window_get_title(GTK_WINDOW(frame->window));
  return Utf8ToGbk(title != nullptr ? title : "");
}

// Asks the window to close as a user's close request would, so the frame's own close handling
// runs.
void CloseFrame(Frame* frame) { gtk_window_close(GTK_WINDOW(frame->window)); }

// A modal box shown from the window thread grabs input in the frame's window group; a worker's box
// sits in a group of its own and never counts. A grab held by the frame's own window does not
// count either.
bool FrameBlockedByModalBox(Frame* frame) {
  GtkWidget* grab = gtk_window_group_get_current_grab(gtk_window_get_group(GTK_WINDOW(frame->window)));
  return grab != nullptr && gtk_widget_get_toplevel(grab) != frame->window;
}

// The screen origin of the menu's toplevel window; 0,0 while that window does not exist.
void MenuScreenOrigin(Menu* menu, int& x, int& y) {
  GtkWidget* top = gtk_widget_get_toplevel(menu->menu);
  x = y = 0;
  GdkWindow* shown = gtk_widget_get_window(top);
  if (shown != nullptr) gdk_window_get_origin(shown, &x, &y);
}

namespace {

// The colour the widget's text is drawn in, in its present state, as #rrggbb.
std::string TextColor(GtkWidget* widget) {
  // Each channel is rounded to the nearest of 0 to 255: a channel of 0.5 gives 128, or "80". The
  // buffer holds "#", six digits and the terminating zero.
  GtkStyleContext* style = gtk_widget_get_style_context(widget);
  GdkRGBA color;
  gtk_style_context_get_color(style, gtk_style_context_get_state(style), &color);
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", static_cast<unsigned>(color.red * 255 + 0.5),
                static_cast<unsigned>(color.green * 255 + 0.5), static_cast<unsigned>(color.blue * 255 + 0.5));
  return text;
}

}  // namespace

std::string ControlTextColor(Control* control) { return TextColor(control->widget); }

// For each column in order: its title, converted to code page 936, its fixed width, and the colour
// of its header button's text.
std::vector<ListColumnInfo> ListColumns(Control* list) {
  std::vector<ListColumnInfo> out;
  GList* columns = gtk_tree_view_get_columns(GTK_TREE_VIEW(list->widget));
  for (GList* it = columns; it != nullptr; it = it->next) {
    auto* column = GTK_TREE_VIEW_COLUMN(it->data);
    out.push_back({Utf8ToGbk(gtk_tree_view_column_get_title(column)), gtk_tree_view_column_get_fixed_width(column),
                   TextColor(gtk_tree_view_column_get_button(column))});
  }
  g_list_free(columns);
  return out;
}

// The screen position of the top left of the frame's client area: the window's origin plus the
// client widget's offset inside it.
void FrameClientOrigin(Frame* frame, int& x, int& y) {
  int wx = 0;
  int wy = 0;
  gdk_window_get_origin(gtk_widget_get_window(frame->window), &wx, &wy);
  int cx = 0;
  int cy = 0;
  gtk_widget_translate_coordinates(frame->client, frame->window, 0, 0, &cx, &cy);
  x = wx + cx;
  y = wy + cy;
}

namespace {

// The font the style gives the widget in its present state; the caller frees it with
// pango_font_description_free.
PangoFontDescription* FontOf(Control* control) {
  PangoFontDescription* font = nullptr;
  GtkStyleContext* style = gtk_widget_get_style_context(control->widget);
  gtk_style_context_get(style, gtk_style_context_get_state(style), "font", &font, nullptr);
  return font;
}

}  // namespace

// Loads the font the request actually resolves to, so an alias such as 黑体 reports the installed
// face that stands in for it. The family is returned as UTF-8, and empty when no font loads.
std::string ControlFontFace(Control* control) {
  PangoFontDescription* wanted = FontOf(control);
  PangoContext* context = gtk_widget_get_pango_context(control->widget);
  PangoFont* font = pango_context_load_font(context, wanted);
  std::string face;
  if (font != nullptr) {
    PangoFontDescription* actual = pango_font_describe(font);
    const char* family = pango_font_description_get_family(actual);
    face = family != nullptr ? family : "";
    pango_font_description_free(actual);
    g_object_unref(font);
  }
  pango_font_description_free(wanted);
  return face;
}

// Sizes in points become pixels at the screen's resolution: 9 pt at 96 dpi gives 9 × 96 / 72 = 12
// px. Absolute sizes are already in pixels, and a resolution that is not set falls back to 96.
int ControlFontPixels(Control* control) {
  PangoFontDescription* font = FontOf(control);
  double size = pango_font_description_get_size(font) / static_cast<double>(PANGO_SCALE);
  bool absolute = pango_font_description_get_size_is_absolute(font) != FALSE;
  pango_font_description_free(font);
  double dpi = gdk_screen_get_resolution(gdk_screen_get_default());
  if (dpi <= 0) dpi = 96.0;
  return static_cast<int>(std::lround(absolute ? size : size * dpi / 72.0));
}

// Waits, running a nested loop, until the clipboard's owner answers; no text gives an empty
// string, and the result is converted to code page 936.
std::string ClipboardText() {
  gchar* text = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
  std::string out = text != nullptr ? text : "";
  g_free(text);
  return Utf8ToGbk(out);
}

// Captures the whole root window and saves it as PNG at `path`. False when the capture or the save
// fails; the error itself is not kept.
bool SaveScreenshot(const char* path) {
  GdkWindow* root = gdk_get_default_root_window();
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(root, 0, 0, gdk_window_get_width(root), gdk_window_get_height(root));
  if (shot == nullptr) return false;
  gboolean ok = gdk_pixbuf_save(shot, path, "png", nullptr, nullptr);
  g_object_unref(shot);
  return ok != FALSE;
}

}  // namespace quorvane
