/*
 * Answers every request of the shell's page scheme from the packed page files. Registration hands
 * WebKit a callback that carries the PageAssets pointer. Each request's path goes through
 * serve_page_file and gets either a not-found error or a 200 response with the served content
 * type. page_url joins page_origin and a page path into the address a window loads.
 */
#include "page_scheme.h"

#include <memory>
#include <vector>

#include "shell/page_serving.h"

namespace shell::gtk {

namespace {

void answer_request(WebKitURISchemeRequest* request, gpointer files) {
  const char* path = webkit_uri_scheme_request_get_path(request);
  auto served = serve_page_file(*static_cast<const PageAssets*>(files), path ? path : "");
  if (!served) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no such page file");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  // The body moves into a heap vector owned by the GBytes and is freed when its last reference
  // drops, so the response stream can still be read after this function returns, without a copy.
  auto* body = new std::vector<std::uint8_t>(std::move(served->body));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer data) { delete static_cast<std::vector<std::uint8_t>*>(data); },
      body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  webkit_uri_scheme_response_set_content_type(response, served->content_type.c_str());
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

}  // namespace

std::string page_url(std::string_view page_path) {
  return std::string(page_origin) + "/" + std::string(page_path);
}

void register_page_scheme(WebKitWebContext* context, const PageAssets& files) {
  webkit_web_context_register_uri_scheme(context, std::string(page_scheme).c_str(), answer_request,
                                         const_cast<PageAssets*>(&files), nullptr);
}

}  // namespace shell::gtk
