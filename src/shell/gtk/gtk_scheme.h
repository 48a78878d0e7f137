#pragma once

#include <webkit2/webkit2.h>

#include <string_view>

#include "shell/asset_store.h"

namespace qb::shell::gtk {

// The page origin: a custom scheme with a fixed host. It keys the page's
// storage (IndexedDB, localStorage), so it never changes between versions.
inline constexpr std::string_view kScheme = "quillborne";
inline constexpr std::string_view kOrigin = "quillborne://localhost";

// Registers the scheme on `context` as secure and CORS-enabled and answers its
// requests from `store`, which must outlive the context. Main thread only.
void register_page_scheme(WebKitWebContext* context, const AssetStore& store);

// True when `uri` is an address of the page origin.
bool is_page_origin(std::string_view uri);

}  // namespace qb::shell::gtk
