#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qb::google {

// One POST of the sign-in flows. A fresh client per request, nothing shared:
// TLS verified against the system's root authorities, a proxy from the
// environment, at most 10 redirects, a 1 s wait for "100 Continue" and no
// other time limit of its own.
struct HttpPost {
  std::string url;
  std::string content_type;
  std::string body;
};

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

}  // namespace qb::google
