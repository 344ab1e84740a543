#pragma once
// The way back to the page for one call: the webview's pending reply.

#include <string_view>

#include <webkit2/webkit2.h>

namespace shell::gtk {

// Holds the reply and the script context it belongs to. Main thread only.
class ReplyChannel {
 public:
  ReplyChannel(WebKitScriptMessageReply* reply, JSCContext* context);
  ReplyChannel(const ReplyChannel&) = delete;
  ReplyChannel& operator=(const ReplyChannel&) = delete;
  ~ReplyChannel();

  // The isolated world's script reads "+" and the JSON answer, or "-" and the
  // error text. One string keeps texts holding U+0000 whole, which a C string
  // error message would cut.
  void send(bool ok, std::string_view text);

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
};

}  // namespace shell::gtk
