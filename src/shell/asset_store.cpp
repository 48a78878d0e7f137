/*
 * Answers requests of the page origin from the compiled-in file tables. serve normalises the
 * request path, resolve tries fallback store paths through contains and find, and read
 * decompresses the chosen Brotli stream into a new string. HTML answers also get a policy built
 * from the configured text and from the tables' global and per-page hashes. find depends on the
 * files table being sorted by path, and the store keeps only a reference to the tables, so they
 * must outlive it.
 */
#include "shell/asset_store.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <memory>

#include "lib/percent_decode.h"
#include "shell/csp.h"
#include "shell/fail_fast.h"

namespace qb::shell {
namespace {

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Decodes one whole Brotli stream through a 64 KiB chunk, appending what each round produced to
// the result. It returns nothing when the decoder cannot be created, when the stream is corrupt,
// or when the stream stops before its end.
std::optional<std::string> decompress(std::span<const std::uint8_t> stream) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!state) return std::nullopt;
  std::string out;
  std::array<std::uint8_t, std::size_t{64} * 1024> chunk{};
  std::size_t available_in = stream.size();
  const std::uint8_t* next_in = stream.data();
  for (;;) {
    std::size_t available_out = chunk.size();
    std::uint8_t* next_out = chunk.data();
    const auto result =
        BrotliDecoderDecompressStream(state.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    // The bytes written this round are the chunk size minus the space left. They are appended
    // before the result is checked, so the output of the last round is kept.
    out.append(reinterpret_cast<const char*>(chunk.data()), chunk.size() - available_out);
    if (result == BROTLI_DECODER_RESULT_SUCCESS) return out;
    // The chunk filled up, so the loop runs again with an empty chunk; next_in and available_in
    // keep the input position between rounds.
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) continue;
    return std::nullopt;  // an error, or a stream that ends too early
  }
}

}  // namespace

std::string normalize_request_path(std::string_view path_and_query) {
  // Cuts at the first '?' or '#', so "/a/b?x=1#y" leaves "/a/b"; with neither mark, find gives
  // npos and substr keeps the whole text.
  std::string_view path = path_and_query.substr(0, path_and_query.find_first_of("?#"));
  // Only one trailing slash goes, and it goes before decoding; for example "/docs/" goes on as
  // "/docs".
  if (!path.empty() && path.back() == '/') path.remove_suffix(1);
  std::string decoded = percent_decode(path);
  if (decoded.empty()) return "index.html";
  if (decoded.front() == '/') decoded.erase(0, 1);
  return decoded;
}

std::string_view content_type_for(std::string_view path) {
  struct Type {
    std::string_view extension;
    std::string_view type;
  };
  // The first entry whose extension ends the path wins. The comparison is bytewise, so ".PNG"
  // matches nothing and falls through to application/octet-stream.
  static constexpr std::array<Type, 21> kTypes = {{
      {".html", "text/html"},   {".js", "text/javascript"}, {".mjs", "text/javascript"},
      {".css", "text/css"},     {".svg", "image/svg+xml"},  {".json", "application/json"},
      {".png", "image/png"},    {".jpg", "image/jpeg"},     {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},    {".webp", "image/webp"},    {".ico", "image/x-icon"},
      {".woff2", "font/woff2"}, {".woff", "font/woff"},     {".ttf", "font/ttf"},
      {".otf", "font/otf"},     {".txt", "text/plain"},     {".wasm", "application/wasm"},
      {".mp3", "audio/mpeg"},   {".mp4", "video/mp4"},      {".map", "application/json"},
  }};
  for (const auto& entry : kTypes) {
    if (ends_with(path, entry.extension)) return entry.type;
  }
  return "application/octet-stream";
}

AssetStore::AssetStore(const EmbeddedTables& tables, std::string configured_policy)
    : tables_(tables), configured_policy_(std::move(configured_policy)) {}

const EmbeddedFile* AssetStore::find(std::string_view store_path) const {
  const auto files = tables_.files;
  // A binary search, valid only because the files are sorted by path in byte order, which is the
  // order string_view's < compares in.
  const auto it = std::lower_bound(files.begin(), files.end(), store_path,
                                   [](const EmbeddedFile& file, std::string_view path) { return file.path < path; });
  // lower_bound gives the first path not below the key, so an exact match must still be checked.
  if (it == files.end() || it->path != store_path) return nullptr;
  return &*it;
}

bool AssetStore::contains(std::string_view store_path) const { return find(store_path) != nullptr; }

std::optional<std::string> AssetStore::read(std::string_view store_path) const {
  const EmbeddedFile* file = find(store_path);
  if (file == nullptr) return std::nullopt;
  auto bytes = decompress(file->brotli);
  // The streams were made by this build; one that does not decode is a broken build.
  if (!bytes) fail_fast("embedded file " + std::string(store_path) + " does not decompress");
  return bytes;
}

std::optional<std::string> AssetStore::resolve(std::string_view normalized) const {
  // Store paths begin with "/" and normalised paths do not. For example, "docs" tries "/docs",
  // then "/docs.html", then "/docs/index.html", then "/index.html".
  const std::string base = "/" + std::string(normalized);
  for (const std::string& candidate : {base, base + ".html", base + "/index.html", std::string("/index.html")}) {
    if (contains(candidate)) return candidate;
  }
  return std::nullopt;
}

// A linear scan in which the first entry with the path wins. A page with no entry gets an empty
// span, and served_policy then adds only the global hashes.
std::span<const std::string_view> AssetStore::page_hashes(std::string_view store_path) const {
  for (const auto& page : tables_.pages) {
    if (page.path == store_path) return page.hashes;
  }
  return {};
}

std::optional<ServedFile> AssetStore::serve(std::string_view path_and_query) const {
  auto path = resolve(normalize_request_path(path_and_query));
  if (!path) return std::nullopt;
  auto bytes = read(*path);
  if (!bytes) return std::nullopt;
  // policy stays empty unless the resolved store path ends in ".html". An unknown path that falls
  // back to "/index.html" therefore gets the index page's policy.
  ServedFile served{*path, std::move(*bytes), std::string(content_type_for(*path)), std::nullopt};
  if (ends_with(*path, ".html")) {
    served.policy = served_policy(configured_policy_, tables_.script_hashes, page_hashes(*path));
  }
  return served;
}

}  // namespace qb::shell
