#include "net/http_client.h"

#include <curl/curl.h>

#include <cctype>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace qb::net {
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

// Scheme, host and port of an absolute http or https address, lower-cased,
// with the scheme's default port filled in; nothing for anything else.
struct Origin {
  std::string scheme;
  std::string host;
  std::string port;
  bool operator==(const Origin&) const = default;
};

std::optional<Origin> origin_of(std::string_view address) {
  std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
  if (!url) return std::nullopt;
  const std::string text(address);
  if (curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return std::nullopt;
  const auto part = [&](CURLUPart which, unsigned flags) -> std::optional<std::string> {
    char* value = nullptr;
    if (curl_url_get(url.get(), which, &value, flags) != CURLUE_OK || value == nullptr) return std::nullopt;
    std::string copy(value);
    curl_free(value);
    for (char& c : copy) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return copy;
  };
  auto scheme = part(CURLUPART_SCHEME, 0);
  auto host = part(CURLUPART_HOST, 0);
  auto port = part(CURLUPART_PORT, CURLU_DEFAULT_PORT);
  if (!scheme || !host || !port || (*scheme != "http" && *scheme != "https")) return std::nullopt;
  return Origin{*scheme, *host, *port};
}

// The description travels as one line of text.
std::string one_line(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace

RedirectDecision judge_redirect(std::string_view from_url, std::string_view to_url, long status) {
  if (status != 301 && status != 302 && status != 303 && status != 307 && status != 308) {
    return {RedirectVerdict::final_reply, {}};
  }
  const auto from = origin_of(from_url);
  const auto to = origin_of(to_url);
  if (!to || !from) return {RedirectVerdict::refuse, "refused a redirect to an address that is not http or https"};
  // The request carries a secret (a refresh token, a code, a verifier): it
  // never travels on in the clear once it was meant for https.
  if (from->scheme == "https" && to->scheme == "http") {
    return {RedirectVerdict::refuse, "refused a redirect from https to http"};
  }
  if (status == 307 || status == 308) {
    if (*from != *to) return {RedirectVerdict::refuse, "refused to send the request body on to another origin"};
    return {RedirectVerdict::resend, {}};
  }
  return {RedirectVerdict::as_get, {}};
}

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
  // Redirects are followed below, one at a time, so that each can be judged.
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.limits.connect.count()));
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(request.limits.total.count()));
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, request.limits.low_speed_bytes);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(request.limits.low_speed_time.count()));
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

  CURLcode code = curl_easy_perform(curl);
  std::string current_url = request.url;
  for (int redirects = 0; code == CURLE_OK; ++redirects) {
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    char* location = nullptr;
    curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location);
    if (location == nullptr) break;
    const RedirectDecision decision = judge_redirect(current_url, location, status);
    if (decision.verdict == RedirectVerdict::final_reply) break;
    if (decision.verdict == RedirectVerdict::refuse) {
      outcome.error = decision.reason;
      return outcome;
    }
    if (redirects + 1 > kMaxRedirects) {
      outcome.error = "too many redirects (more than " + std::to_string(kMaxRedirects) + ")";
      return outcome;
    }
    current_url = location;
    curl_easy_setopt(curl, CURLOPT_URL, current_url.c_str());
    if (decision.verdict == RedirectVerdict::as_get) {
      curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
      curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    }
    sink = BodySink{};
    header_watch.success_headers_done = false;
    code = curl_easy_perform(curl);
  }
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
  if (code == CURLE_OPERATION_TIMEDOUT) {
    // The page's promise settles with this one line instead of waiting on.
    outcome.error = one_line(std::string("timed out: ") +
                             (error_buffer[0] != '\0' ? error_buffer : "the server did not answer in time"));
    return outcome;
  }
  outcome.error = curl_easy_strerror(code);
  if (error_buffer[0] != '\0') {
    outcome.error += ": ";
    outcome.error += error_buffer;
  }
  outcome.error = one_line(std::move(outcome.error));
  return outcome;
}

}  // namespace qb::net
