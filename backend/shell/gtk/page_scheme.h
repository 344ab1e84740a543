#pragma once
// The page origin: a scheme of the shell whose every request is answered from
// the packed page files.

#include <string>
#include <string_view>

#include <webkit2/webkit2.h>

#include "shell/app_context.h"

namespace shell::gtk {

inline constexpr std::string_view page_scheme = "app";
// What location.origin reads in a page served from the packed files.
inline constexpr std::string_view page_origin = "app://localhost";

std::string page_url(std::string_view page_path);

// `files` must outlive the context.
void register_page_scheme(WebKitWebContext* context, const PageAssets& files);

}  // namespace shell::gtk
