#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qb::net {

// How long one request may take. A server that accepts and never answers, or
// answers a byte now and then, must not hold a sign-in for ever; the limits
// are wide enough that a slow but working network still gets its small
// token reply through.
struct HttpLimits {
  std::chrono::milliseconds connect{30'000};
  // Given up when fewer than `low_speed_bytes` octets a second arrive over
  // `low_speed_time` (whole seconds).
  long low_speed_bytes = 1;
  std::chrono::seconds low_speed_time{60};
  std::chrono::milliseconds total{180'000};
};

// One POST of the sign-in flows. A fresh client per request, nothing shared:
// TLS verified against the system's root authorities, a proxy from the
// environment, at most 10 redirects (never from https to http, and the body
// goes on only to the origin it was meant for), a 1 s wait for
// "100 Continue", and the time limits above.
struct HttpPost {
  std::string url;
  std::string content_type;
  std::string body;
  HttpLimits limits{};
};

inline constexpr int kMaxRedirects = 10;

// What to do with one redirect of a POST.
enum class RedirectVerdict {
  resend,      // 307 and 308 within the same origin: the same method and body
  as_get,      // 301, 302 and 303: a GET without the body, to any origin
  refuse,      // a downgrade to http, another scheme, or a body bound elsewhere
  final_reply  // a 3xx that is not a redirect to follow; its reply stands
};
struct RedirectDecision {
  RedirectVerdict verdict;
  std::string reason;  // for `refuse`: the one line of failure text
};

// Judges a redirect with `status` from `from_url` to the absolute `to_url`.
// Any thread.
RedirectDecision judge_redirect(std::string_view from_url, std::string_view to_url, long status);

inline constexpr std::size_t kMaxReplyBody = std::size_t{10} * 1024 * 1024;

// Where a request failed: before a usable reply arrived (including a reply
// status of 400 or more, whose body is not read), or while reading its body.
enum class HttpStage { sending, reading };

struct HttpOutcome {
  std::optional<std::string> body;  // the reply body on success
  HttpStage failed_at = HttpStage::sending;
  std::string error;  // the client's description of the failure
};

// Sends `request` and reads a reply body of at most kMaxReplyBody octets.
// Blocks: worker thread only.
HttpOutcome http_post(const HttpPost& request);

// The proxy for every request: the first of ALL_PROXY, all_proxy, HTTPS_PROXY,
// https_proxy, HTTP_PROXY and http_proxy that is set and valid.
using EnvironmentReader = std::function<std::optional<std::string>(const char* name)>;
std::optional<std::string> proxy_from_environment(const EnvironmentReader& read);
// The hosts reached directly: NO_PROXY, else no_proxy.
std::optional<std::string> no_proxy_from_environment(const EnvironmentReader& read);

}  // namespace qb::net
