#include "google/http_client.h"

#include <curl/curl.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace qb::google {
namespace {

struct EasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct BodySink {
  std::string body;
  bool too_large = false;
};

// Notes whether the reply that is being read had its header lines complete
// with a success status: a failure after that point happened while reading
// the body, not while sending the request.
struct HeaderWatch {
  CURL* handle = nullptr;
  bool success_headers_done = false;
};

size_t watch_headers(char* data, size_t size, size_t count, void* user) {
  auto* watch = static_cast<HeaderWatch*>(user);
  const size_t length = size * count;
  const std::string_view line(data, length);
  if (line.starts_with("HTTP/")) {
    watch->success_headers_done = false;  // a new reply begins (after an interim one or a redirect)
  } else if (line == "\r\n" || line == "\n") {
    long status = 0;
    curl_easy_getinfo(watch->handle, CURLINFO_RESPONSE_CODE, &status);
    watch->success_headers_done = status >= 200 && status < 300;
  }
  return length;
}

size_t collect_body(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<BodySink*>(user);
  const size_t length = size * count;
  if (sink->body.size() + length > kMaxReplyBody) {
    sink->too_large = true;
    return 0;  // ends the transfer with a write error
  }
  sink->body.append(data, length);
  return length;
}

const std::string& client_user_agent() {
  static const std::string agent = std::string("libcurl/") + curl_version_info(CURLVERSION_NOW)->version;
  return agent;
}

std::optional<std::string> read_process_environment(const char* name) {
  // The program never changes its environment, so reading it from any thread is safe.
  const char* value = std::getenv(name);  // NOLINT(concurrency-mt-unsafe)
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

bool valid_proxy(const std::string& value) {
  if (value.empty()) return false;
  std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
  if (!url) return false;
  return curl_url_set(url.get(), CURLUPART_URL, value.c_str(), CURLU_DEFAULT_SCHEME | CURLU_NON_SUPPORT_SCHEME) ==
         CURLUE_OK;
}

}  // namespace

std::optional<std::string> proxy_from_environment(const EnvironmentReader& read) {
  // Upper-case HTTP_PROXY is honoured on purpose: curl skips it by default only
  // because a CGI program receives a request's "Proxy:" header under that name,
  // and this desktop program is never run as CGI.
  for (const char* name : {"ALL_PROXY", "all_proxy", "HTTPS_PROXY", "https_proxy", "HTTP_PROXY", "http_proxy"}) {
    if (auto value = read(name); value && valid_proxy(*value)) return value;
  }
  return std::nullopt;
}

std::optional<std::string> no_proxy_from_environment(const EnvironmentReader& read) {
  for (const char* name : {"NO_PROXY", "no_proxy"}) {
    if (auto value = read(name)) return value;
  }
  return std::nullopt;
}

HttpOutcome http_post(const HttpPost& request) {
  init_curl_once();
  HttpOutcome outcome;
  std::unique_ptr<CURL, EasyDeleter> handle(curl_easy_init());
  if (!handle) {
    outcome.error = "could not create an HTTP client";
    return outcome;
  }
  CURL* curl = handle.get();
  char error_buffer[CURL_ERROR_SIZE] = {};
  BodySink sink;
  const std::string content_type = "Content-Type: " + request.content_type;
  std::unique_ptr<curl_slist, SlistDeleter> headers(curl_slist_append(nullptr, content_type.c_str()));

  // The proxy is chosen here, not by curl, so that every variable named above
  // counts the same way; "" tells curl to use no proxy and read nothing itself.
  const std::string proxy = proxy_from_environment(read_process_environment).value_or("");
  const std::string no_proxy = no_proxy_from_environment(read_process_environment).value_or("");

  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_buffer);
  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_POST, 1L);
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
  // The program adds no header of its own beyond the content type; the user
  // agent is the client library's own name, as other clients send by default.
  curl_easy_setopt(curl, CURLOPT_USERAGENT, client_user_agent().c_str());
  curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);  // status >= 400: fail without reading the body
  curl_easy_setopt(curl, CURLOPT_EXPECT_100_TIMEOUT_MS, 1000L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_PROXY, proxy.c_str());
  curl_easy_setopt(curl, CURLOPT_NOPROXY, no_proxy.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
  HeaderWatch header_watch{curl};
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, watch_headers);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &header_watch);
  // A proxy's tunnel reply is no reply of the server's.
  curl_easy_setopt(curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);

  const CURLcode code = curl_easy_perform(curl);
  if (code == CURLE_OK) {
    outcome.body = std::move(sink.body);
    return outcome;
  }
  if (code == CURLE_HTTP_RETURNED_ERROR) {
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    outcome.error = "HTTP status " + std::to_string(status);
    return outcome;
  }
  if (sink.too_large) {
    outcome.failed_at = HttpStage::reading;
    outcome.error = "reply body is larger than 10 MiB";
    return outcome;
  }
  if (header_watch.success_headers_done) outcome.failed_at = HttpStage::reading;
  outcome.error = curl_easy_strerror(code);
  if (error_buffer[0] != '\0') {
    outcome.error += ": ";
    outcome.error += error_buffer;
  }
  // The description travels as one line of text.
  for (char& c : outcome.error) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  while (!outcome.error.empty() && outcome.error.back() == ' ') outcome.error.pop_back();
  return outcome;
}

}  // namespace qb::google
