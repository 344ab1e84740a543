#pragma once
// Carries the page's command calls to the application's handler and the
// answers back: the page and isolated-world scripts, the message handler, the
// origin and access check, and the holding of calls while a modal dialog is
// open.

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <webkit2/webkit2.h>

#include "shell/access_rules.h"
#include "shell/command_call.h"
#include "shell/gtk/reply_channel.h"

namespace shell::gtk {

class CommandBridge {
 public:
  // `rules` must outlive the bridge.
  CommandBridge(const AccessRules& rules, CommandHandler handler, AppHandle app);
  CommandBridge(const CommandBridge&) = delete;
  CommandBridge& operator=(const CommandBridge&) = delete;

  void set_app_handle(AppHandle app) { app_ = std::move(app); }

  // Adds the bridge's scripts (before any other script of the page) and its
  // message handler to the views that use `manager`.
  void attach(WebKitUserContentManager* manager);

  // While a modal dialog is open no call is dispatched: calls that arrive
  // wait, in order, and are taken up once the last dialog closes.
  void hold_calls();
  void release_calls();

 private:
  struct PageCall {
    std::string origin, name, args;
    std::vector<std::string> byte_arrays;  // taken out of `args`, see shell/byte_arrays.h
    std::unique_ptr<ReplyChannel> channel;
  };

  static gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                             gpointer self);
  static gboolean on_released(gpointer self);
  void dispatch(PageCall call);
  void dispatch_waiting();

  const AccessRules& rules_;
  CommandHandler handler_;
  AppHandle app_;
  int holds_ = 0;
  std::deque<PageCall> waiting_;
};

}  // namespace shell::gtk
