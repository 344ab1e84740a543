#pragma once
// The platform-neutral road of a page call from the bridge to the command
// handler: the access decision, the "not found" answer, the guard that turns
// an exception into a rejection, and the holding of calls while a modal
// dialog is open. A platform's bridge reads each call out of its webview's
// message and hands it over here, on the event-loop thread.

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/access_rules.h"
#include "shell/command_call.h"

namespace shell {

struct PageCall {
  std::string origin;  // location.origin of the calling frame, as the bridge read it
  std::string name;
  std::string args;                       // the argument object as JSON text
  std::vector<std::string> byte_strings;  // taken out of `args`, see shell/byte_arrays.h
  std::unique_ptr<Responder> responder;
};

// Main (event-loop) thread only.
class CallRouter {
 public:
  // Runs a task on the event-loop thread after the current event has been
  // handled; it must not run the task before it returns.
  using Defer = std::function<void(std::function<void()> task)>;

  // `page_origin` is the origin of the application's own page; `rules` must
  // outlive the router.
  CallRouter(std::string page_origin, const AccessRules& rules, CommandHandler handler, AppHandle app,
             Defer defer);
  CallRouter(const CallRouter&) = delete;
  CallRouter& operator=(const CallRouter&) = delete;

  // Decides the call and hands it to the handler, or keeps it behind the
  // calls already waiting.
  void route(PageCall call);

  // While a modal dialog is open no call is dispatched: calls that arrive
  // wait, in order, and are taken up by a deferred task once the last dialog
  // has closed, so that the command which opened it answers first.
  void hold_calls();
  void release_calls();

 private:
  void dispatch(PageCall call);
  void dispatch_waiting();

  std::string page_origin_;
  const AccessRules& rules_;
  CommandHandler handler_;
  AppHandle app_;
  Defer defer_;
  int holds_ = 0;
  std::deque<PageCall> waiting_;
};

}  // namespace shell
