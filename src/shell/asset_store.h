#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "shell/embedded_tables.h"

namespace qb::shell {

// A file found for a request, decompressed, ready to answer with.
struct ServedFile {
  std::string path;  // the store path that answered, e.g. "/index.html"
  std::string bytes;
  std::string content_type;
  std::optional<std::string> policy;  // the Content-Security-Policy header, HTML only
};

// The request path rule, steps 1 to 3: drop query and fragment, drop one
// trailing "/", decode percent-escapes, then "" becomes "index.html" and
// otherwise one leading "/" goes. Any thread.
std::string normalize_request_path(std::string_view path_and_query);

// The content type served for a store path, by its extension. Any thread.
std::string_view content_type_for(std::string_view path);

// The embedded-file store: the compiled-in tables, answered by path. The
// streams stay compressed; each lookup decompresses into a new buffer.
// Immutable after construction, so any thread may use it.
class AssetStore {
 public:
  AssetStore(const EmbeddedTables& tables, std::string configured_policy);

  // The decompressed bytes of the file at a store path ("/index.html"), or
  // nothing when the path names no file.
  std::optional<std::string> read(std::string_view store_path) const;
  bool contains(std::string_view store_path) const;

  // The store path that answers a request path (after normalisation): the
  // path itself, then with ".html", then with "/index.html", then
  // "index.html". Nothing only when even the page is missing.
  std::optional<std::string> resolve(std::string_view normalized) const;

  // Everything needed to answer a request of the page origin: the resolved
  // file, its content type and, for HTML, its served policy.
  std::optional<ServedFile> serve(std::string_view path_and_query) const;

  std::span<const std::string_view> script_hashes() const { return tables_.script_hashes; }
  std::span<const std::string_view> page_hashes(std::string_view store_path) const;
  std::size_t size() const { return tables_.files.size(); }

 private:
  const EmbeddedFile* find(std::string_view store_path) const;

  const EmbeddedTables& tables_;
  std::string configured_policy_;
};

}  // namespace qb::shell
