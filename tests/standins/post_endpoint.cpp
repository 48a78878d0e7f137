#include "standins/post_endpoint.h"

#include <chrono>
#include <stdexcept>

namespace qb::standins {

PostEndpoint::PostEndpoint(std::string path) : path_(std::move(path)) {
  server_.Post(path_, [this](const httplib::Request& request, httplib::Response& response) {
    std::lock_guard guard(lock_);
    requests_.push_back({request.path, request.get_header_value("Content-Type"), request.body, request.headers});
    response.status = status_;
    response.set_content(body_, "application/json");
  });
  port_ = server_.bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("stand-in endpoint could not bind");
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  // stop() is a no-op until the server runs; wait so the destructor can end it.
  while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

PostEndpoint::~PostEndpoint() {
  server_.stop();
  thread_.join();
}

void PostEndpoint::reply_with(int status, std::string body) {
  std::lock_guard guard(lock_);
  status_ = status;
  body_ = std::move(body);
}

std::string PostEndpoint::origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::string PostEndpoint::url() const { return origin() + path_; }

std::vector<PostEndpoint::Request> PostEndpoint::requests() const {
  std::lock_guard guard(lock_);
  return requests_;
}

}  // namespace qb::standins
