#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qb::standins {

// A POST endpoint on 127.0.0.1 that plays a token service: it records every
// request and answers each with the reply currently set. Used as Google's token
// endpoint and as the account service's desktop exchange.
class PostEndpoint {
 public:
  struct Request {
    std::string path;
    std::string content_type;
    std::string body;
    httplib::Headers headers;
  };

  explicit PostEndpoint(std::string path);
  ~PostEndpoint();
  PostEndpoint(const PostEndpoint&) = delete;
  PostEndpoint& operator=(const PostEndpoint&) = delete;

  // The reply to every later request.
  void reply_with(int status, std::string body);

  // "http://127.0.0.1:PORT" and that origin followed by the endpoint's path.
  std::string origin() const;
  std::string url() const;

  std::vector<Request> requests() const;

  // A service that answers late: requests from now on are recorded at once,
  // but their answers wait until release_replies() (or the endpoint's end),
  // and then carry the reply set by then.
  void hold_replies();
  void release_replies();

  // Waits until `count` requests have come in, held ones included; false when
  // they have not within `bound`.
  bool wait_for_requests(std::size_t count, std::chrono::milliseconds bound = std::chrono::seconds(60)) const;

 private:
  std::string path_;
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex lock_;
  mutable std::condition_variable changed_;
  bool holding_ = false;
  int status_ = 200;
  std::string body_;
  std::vector<Request> requests_;
};

// Google's token endpoint at "/token", answering a fresh access token by default.
inline constexpr const char* kGoogleTokenPath = "/token";
// The account service's exchange, answering a token by default.
inline constexpr const char* kAccountExchangePath = "/api/auth/desktop/token";

}  // namespace qb::standins
