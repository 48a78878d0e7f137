/*
 * Runs an httplib server on a loopback port in its own thread, with one POST handler that records
 * each request under a single mutex and answers with the status and JSON body set at that moment.
 * hold_replies makes the handler wait on a condition variable after recording, so
 * wait_for_requests can count a request whose answer is still pending. release_replies wakes those
 * handlers. The destructor releases before stopping, so a parked handler cannot keep the server
 * thread from being joined.
 */
#include "standins/post_endpoint.h"

#include <chrono>
#include <stdexcept>

namespace qb::standins {

PostEndpoint::PostEndpoint(std::string path) : path_(std::move(path)) {
  server_.Post(path_, [this](const httplib::Request& request, httplib::Response& response) {
    std::unique_lock guard(lock_);
    requests_.push_back({request.path, request.get_header_value("Content-Type"), request.body, request.headers});
    changed_.notify_all();
    // Notifying before the wait lets wait_for_requests see this request even while replies are
    // held; the status and body read below are the ones set when the hold ends.
    changed_.wait(guard, [this] { return !holding_; });
    response.status = status_;
    response.set_content(body_, "application/json");
  });
  // A port of zero or less means the bind failed, and the constructor throws rather than leave a
  // server that never listens.
  port_ = server_.bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("stand-in endpoint could not bind");
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  // stop() is a no-op until the server runs; wait so the destructor can end it.
  while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

PostEndpoint::~PostEndpoint() {
  release_replies();  // a held answer would keep the server from stopping
  server_.stop();
  thread_.join();
}

void PostEndpoint::reply_with(int status, std::string body) {
  std::lock_guard guard(lock_);
  status_ = status;
  body_ = std::move(body);
}

void PostEndpoint::hold_replies() {
  std::lock_guard guard(lock_);
  holding_ = true;
}

void PostEndpoint::release_replies() {
  {
    std::lock_guard guard(lock_);
    holding_ = false;
  }
  changed_.notify_all();
}

bool PostEndpoint::wait_for_requests(std::size_t count, std::chrono::milliseconds bound) const {
  std::unique_lock guard(lock_);
  return changed_.wait_for(guard, bound, [&] { return requests_.size() >= count; });
}

std::string PostEndpoint::origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::string PostEndpoint::url() const { return origin() + path_; }

std::vector<PostEndpoint::Request> PostEndpoint::requests() const {
  std::lock_guard guard(lock_);
  return requests_;
}

}  // namespace qb::standins
