/*
 * Tests for AssetStore, which serves Brotli-compressed embedded files by request path and attaches
 * a content security policy to HTML responses. The fixture compresses a handful of bodies, builds
 * the EmbeddedFile entries and EmbeddedTables from them, and hands those with a base policy to one
 * store. The parameterised suites then check which embedded file answers each request and the
 * mapping from extension to content type.
 */
#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "shell/asset_store.h"

namespace {

using qb::shell::AssetStore;
using qb::shell::EmbeddedFile;
using qb::shell::EmbeddedTables;

// Compresses at quality 11, the highest, with a 2^22-byte window; the buffer starts at the
// library's worst-case bound plus 16 and is shrunk to the size the encoder writes back.
std::vector<std::uint8_t> brotli(std::string_view text) {
  std::size_t size = BrotliEncoderMaxCompressedSize(text.size()) + 16;
  std::vector<std::uint8_t> out(size);
  EXPECT_TRUE(BrotliEncoderCompress(11, 22, BROTLI_MODE_GENERIC, text.size(),
                                    reinterpret_cast<const std::uint8_t*>(text.data()), &size, out.data()));
  out.resize(size);
  return out;
}

// A small store shaped like the front end's: a page, an icon, scripts, a
// style sheet, a math font and two pages reached by the fallbacks.
class AssetStoreTest : public ::testing::Test {
 protected:
  // Both paths_ and streams_ are filled completely before entries_ is built, so no later push_back
  // can reallocate the elements entries_ was built from.
  AssetStoreTest() {
    const std::vector<std::pair<std::string, std::string>> files = {
        {"/about.html", "<p>about</p>"},          {"/assets/KaTeX_Main-Regular-abc123.woff2", "font"},
        {"/assets/index-BoNldCTO.css", "body{}"}, {"/assets/index-C10aGA8F.js", "console.log(1)"},
        {"/docs/index.html", "<p>docs</p>"},      {"/favicon.svg", "<svg/>"},
        {"/index.html", "<div id=root></div>"},
    };
    for (const auto& [path, body] : files) {
      paths_.push_back(path);
      streams_.push_back(brotli(body));
    }
    for (std::size_t i = 0; i < files.size(); ++i) entries_.push_back({paths_[i], streams_[i]});
    tables_ = EmbeddedTables{entries_, hashes_, {}};
    store_ = std::make_unique<AssetStore>(tables_, "default-src 'self'");
  }

  std::vector<std::string> paths_;
  std::vector<std::vector<std::uint8_t>> streams_;
  std::vector<EmbeddedFile> entries_;
  // Two script hashes; the HTML test expects both appended to the policy's script-src in this
  // order.
  std::array<std::string_view, 2> hashes_ = {"'sha256-one='", "'sha256-two='"};
  EmbeddedTables tables_;
  std::unique_ptr<AssetStore> store_;
};

// A raw request and the embedded path expected to answer it.
struct PathCase {
  const char* request;
  const char* served;
};

class RequestPath : public AssetStoreTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(RequestPath, FindsTheFileThatAnswers) {
  const auto served = store_->serve(GetParam().request);
  ASSERT_TRUE(served.has_value());
  EXPECT_EQ(served->path, GetParam().served);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, RequestPath,
    ::testing::Values(PathCase{"", "/index.html"}, PathCase{"/", "/index.html"}, PathCase{"/index.html", "/index.html"},
                      PathCase{"/index.html/", "/index.html"}, PathCase{"/favicon.svg?v=portrait-5", "/favicon.svg"},
                      PathCase{"/favicon.svg#top", "/favicon.svg"},
                      PathCase{"/assets/KaTeX%5FMain-Regular-abc123.woff2", "/assets/KaTeX_Main-Regular-abc123.woff2"},
                      PathCase{"/assets/KaTeX_Main-Regular-abc123.woff2", "/assets/KaTeX_Main-Regular-abc123.woff2"},
                      PathCase{"/%61bout", "/about.html"}, PathCase{"/about", "/about.html"},
                      PathCase{"/docs", "/docs/index.html"}, PathCase{"/docs/", "/docs/index.html"},
                      PathCase{"/library/book", "/index.html"}, PathCase{"/assets/missing-12345678.js", "/index.html"},
                      PathCase{"/assets/", "/index.html"}, PathCase{"/%zz", "/index.html"}));

// A missing script gets the HTML fallback with its policy, the base policy followed by script-src
// 'self' and each hash, while the stylesheet gets no policy at all.
TEST_F(AssetStoreTest, HtmlCarriesThePolicyWithEveryScriptHashAndNothingElseDoes) {
  const auto page = store_->serve("/assets/nothing-here.js");
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(page->bytes, "<div id=root></div>");
  EXPECT_EQ(page->content_type, "text/html");
  EXPECT_EQ(page->policy, "default-src 'self'; script-src 'self' 'sha256-one=' 'sha256-two='");

  const auto css = store_->serve("/assets/index-BoNldCTO.css");
  ASSERT_TRUE(css.has_value());
  EXPECT_EQ(css->bytes, "body{}");
  EXPECT_EQ(css->policy, std::nullopt);
}

struct TypeCase {
  const char* path;
  const char* type;
};

class ContentType : public ::testing::TestWithParam<TypeCase> {};

// A name with no extension, such as LICENSE, gets application/octet-stream.
TEST_P(ContentType, FollowsTheExtension) { EXPECT_EQ(qb::shell::content_type_for(GetParam().path), GetParam().type); }

INSTANTIATE_TEST_SUITE_P(Extensions, ContentType,
                         ::testing::Values(TypeCase{"/index.html", "text/html"},
                                           TypeCase{"/assets/a-1.js", "text/javascript"},
                                           TypeCase{"/assets/a-1.css", "text/css"},
                                           TypeCase{"/favicon.svg", "image/svg+xml"},
                                           TypeCase{"/assets/KaTeX_Main-1.woff2", "font/woff2"},
                                           TypeCase{"/assets/KaTeX_Main-1.ttf", "font/ttf"},
                                           TypeCase{"/LICENSE", "application/octet-stream"}));

}  // namespace
