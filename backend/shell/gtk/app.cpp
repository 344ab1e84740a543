/*
 * Builds and runs the GTK and WebKit front end. build_app checks the thread, the page files and
 * the display before constructing a GtkApp, whose constructor makes the app handle and the call
 * router. set_up_impl then makes one web context and one content manager shared by all windows,
 * opens each window marked for creation, and shows the started hook's notice. Each destroyed
 * window lowers a count, and the last one ends the process with exit code 0. The automation
 * variant also names the application for WebDriver sessions and hands them the main view.
 */
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "base/end_process.h"
#include "command_bridge.h"
#include "gtk_app.h"
#include "main_thread.h"
#include "notice_window.h"
#include "page_confinement.h"
#include "page_context_menu.h"
#include "page_holder.h"
#include "page_scheme.h"
#include "save_dialog.h"
#include "shell/gtk/automation.h"
#include "shell/xdg/xdg_paths.h"
#include "user_scripts.h"
#include "window.h"

namespace shell {

namespace gtk {

namespace {

bool has_plugin(const std::vector<Plugin>& plugins, std::string_view name) {
  for (const auto& plugin : plugins)
    if (plugin.name == name) return true;
  return false;
}

// The webview keeps its cache, cookies and storage in a folder named after
// the application inside the user's local application-data folder.
base::Result<std::filesystem::path> webview_data_folder(const std::string& identifier) {
  // The folder is created with owner-only permissions, and g_mkdir_with_parents does not treat an
  // existing folder as an error.
  auto local_data = xdg_local_data_dir();
  if (!local_data) return base::error("cannot find the local application-data folder: " + local_data.error());
  const std::filesystem::path folder = *local_data / identifier;
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0)
    return base::error("cannot create the webview's data folder " + folder.string() + ": " +
                       std::strerror(errno));
  return folder;
}

base::Result<std::unique_ptr<App>> build_app(AppBuilder builder, AppContext context,
                                             std::optional<std::string> automation_name) {
  // The main thread is checked before GTK is initialized, and the page files before the display is
  // opened.
  if (!on_main_thread()) return base::error("the event loop must be created on the main thread");
  if (!context.page_files) return base::error("the application context has no page files");
  if (!gtk_init_check(nullptr, nullptr)) return base::error("cannot open the display");
  return std::unique_ptr<App>(
      std::make_unique<GtkApp>(std::move(builder), std::move(context), std::move(automation_name)));
}

}  // namespace

GtkApp::GtkApp(AppBuilder builder, AppContext context, std::optional<std::string> automation_name)
    : context_(std::move(context)),
      plugins_(std::move(builder.plugins)),
      lifecycle_(std::move(builder.page_lifecycle)),
      automation_name_(std::move(automation_name)) {
  // Built here, not in the member list, so that every member it reads is set
  // whatever the order of their declarations.
  handle_ = app_handle();
  // run_when_idle serves as the router's defer, so calls released by a closing dialog are
  // dispatched from the event loop after the dialog's own command returns.
  router_.emplace(std::string(page_origin), context_.access_rules, std::move(builder.command_handler), handle_,
                  run_when_idle);
}

AppHandle GtkApp::app_handle() {
  AppHandle handle{xdg_path_service(), nullptr};
  // The dialog plug-in brings the native dialog service. It holds the page's
  // calls only once a dialog opens, when the router has long been built.
  if (has_plugin(plugins_, "dialog"))
    handle.dialog = std::make_shared<GtkSaveDialogService>(
        [this](bool open) { open ? router_->hold_calls() : router_->release_calls(); });
  return handle;
}

base::Result<WebKitWebContext*> GtkApp::make_web_context() {
  auto folder = webview_data_folder(context_.config.identifier);
  if (!folder) return std::move(folder).take_error();
  const std::string data = folder->string();
  // Data and cache share the same folder, and cookies persist in an SQLite file inside it.
  WebKitWebsiteDataManager* data_manager = webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", data.c_str(), nullptr);
  webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(data_manager),
                                               (*folder / "cookies.sqlite").c_str(),
                                               WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  WebKitWebContext* web_context = webkit_web_context_new_with_website_data_manager(data_manager);
  // Only the local reference is dropped, once the context has been made from the manager.
  g_object_unref(data_manager);
  // The page files are set up before their scheme is registered on the context.
  context_.page_files->setup();
  register_page_scheme(web_context, *context_.page_files);
  return web_context;
}

WebKitUserContentManager* GtkApp::make_content_manager() {
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  // The command bridge is attached with the router before any user script is added.
  attach_command_bridge(manager, *router_);
  // Global API scripts are added only when the config asks for them, followed by each plugin's
  // non-empty page script in plugin order.
  if (context_.config.with_global_api)
    for (const auto& script : context_.global_api_scripts) add_user_script(manager, script);
  for (const auto& plugin : plugins_)
    if (!plugin.page_script.empty()) add_user_script(manager, plugin.page_script);
  return manager;
}

void GtkApp::open_window(const WindowSettings& settings, WebKitWebContext* web_context,
                         WebKitUserContentManager* content, bool automation) {
  GtkWidget* window = new_window(settings);
  WebKitSettings* view_settings = webkit_settings_new();
  // JavaScript stays on unless the window's settings disable scripts.
  webkit_settings_set_enable_javascript(view_settings, !settings.scripts_disabled);
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context,
                                            "user-content-manager", content, "settings", view_settings,
                                            "is-controlled-by-automation", automation, nullptr));
  g_object_unref(view_settings);
  confine_to_page(view);
  keep_context_menu_to_editing(view);
  const std::string url = page_url(settings.page);
  // hold_page gets callbacks that do nothing, or return an empty PageLostPanel, when the lifecycle
  // has no hook for them.
  hold_page(window, view,
            {.page_url = url,
             .consented_to_close = [this] { if (lifecycle_.closing_with_consent) lifecycle_.closing_with_consent(); },
             .page_lost = [this] { return lifecycle_.page_lost ? lifecycle_.page_lost(handle_) : PageLostPanel{}; }});
  // window.close() in the page, or a WebDriver session that ends, closes it.
  g_signal_connect_swapped(view, "close", G_CALLBACK(gtk_widget_destroy), window);
  // on_window_destroyed gets the app as its data and counts the window down.
  g_signal_connect(window, "destroy", G_CALLBACK(on_window_destroyed), this);
  // The count rises once per window opened, matching the one destroy signal each window sends.
  ++open_windows_;
  views_.push_back(view);
  webkit_web_view_load_uri(view, url.c_str());
  show_window(window, settings);
  gtk_widget_grab_focus(GTK_WIDGET(view));
}

base::Status GtkApp::set_up_impl() {
  auto web_context = make_web_context();
  if (!web_context) return std::move(web_context).take_error();
  if (automation_name_) {
    webkit_web_context_set_automation_allowed(*web_context, TRUE);
    // Runs when a WebDriver session starts: it gives the session an application info carrying the
    // automation name and releases the local reference once it is set.
    g_signal_connect(*web_context, "automation-started", G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
      auto* app = static_cast<GtkApp*>(data);
      WebKitApplicationInfo* info = webkit_application_info_new();
      webkit_application_info_set_name(info, app->automation_name_->c_str());
      webkit_automation_session_set_application_info(session, info);
      webkit_application_info_unref(info);
      // Every web view the session asks for is answered with the main view.
      g_signal_connect(session, "create-web-view", G_CALLBACK(+[](WebKitAutomationSession*, gpointer data) {
        return static_cast<GtkApp*>(data)->main_view();
      }), data);
    }), this);
  }
  set_default_icon(context_.default_window_icon);
  WebKitUserContentManager* content = make_content_manager();
  // Windows whose settings are not marked create are skipped, and all opened windows share the one
  // context and content manager.
  for (const auto& settings : context_.config.windows)
    if (settings.create) open_window(settings, *web_context, content, automation_name_.has_value());
  // The local reference to the content manager is dropped once every view has been given it.
  g_object_unref(content);
  // A config that names no window to create is an error instead of starting with no window.
  if (open_windows_ == 0) return base::error("the settings name no window to create");
  // The started hook may return a notice, which is shown over the main view's top-level window.
  if (lifecycle_.started)
    if (auto notice = lifecycle_.started(handle_))
      show_notice(GTK_WINDOW(gtk_widget_get_toplevel(GTK_WIDGET(main_view()))), *notice);
  return base::ok_status();
}

void GtkApp::run_event_loop_impl() { gtk_main(); }

void GtkApp::on_window_destroyed(GtkWidget*, gpointer self) {
  auto* app = static_cast<GtkApp*>(self);
  // Closing the last window ends the process at once with code 0, rather than quitting gtk_main.
  if (--app->open_windows_ == 0) base::end_process(0);
}

base::Result<std::unique_ptr<App>> build_app_under_automation(AppBuilder builder, AppContext context,
                                                              std::string application_name) {
  return build_app(std::move(builder), std::move(context), std::move(application_name));
}

}  // namespace gtk

base::Result<std::unique_ptr<App>> shell_build_app(AppBuilder builder, AppContext context) {
  // The plain build passes no automation name, so automation stays off.
  return gtk::build_app(std::move(builder), std::move(context), std::nullopt);
}

}  // namespace shell
