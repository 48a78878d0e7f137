#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace qb::shell {

// One file of the embedded front end: its URL path (beginning with "/") and a
// Brotli stream that decompresses to its bytes.
struct EmbeddedFile {
  std::string_view path;
  std::span<const std::uint8_t> brotli;
};

// The inline-script and inline-style hashes that one HTML file may use.
struct PageHashes {
  std::string_view path;
  std::span<const std::string_view> hashes;
};

// The three compiled-in tables of the embedded-file store, all generated at
// build time. `files` and `pages` are sorted by path (byte order) so a lookup
// is a binary search; `script_hashes` holds one "'sha256-<base64>'" source per
// script file, in ascending order of its text.
struct EmbeddedTables {
  std::span<const EmbeddedFile> files;
  std::span<const std::string_view> script_hashes;
  std::span<const PageHashes> pages;
};

}  // namespace qb::shell

namespace qb::generated {

// The front end built into dist/, embedded by the build. Any thread.
const shell::EmbeddedTables& front_end_tables();

}  // namespace qb::generated
