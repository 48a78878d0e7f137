#include "shell/gtk/gtk_single_instance.h"

#include <fcntl.h>
#include <gio/gunixsocketaddress.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <thread>
#include <utility>

namespace qb::shell::gtk {
namespace {

namespace fs = std::filesystem;

constexpr const char* kLockName = "instance.lock";
constexpr const char* kSocketName = "instance.sock";
constexpr std::string_view kRaise = "raise\n";
constexpr std::string_view kRaised = "raised\n";
constexpr std::string_view kClosing = "closing\n";

// One request in flight on the running copy's side.
struct Request {
  GObjectPtr<GSocketConnection> connection;
  char buffer[64] = {};
  std::function<InstanceClaim::Answer()>* bring_forward;
};

}  // namespace

InstanceClaim::InstanceClaim(fs::path folder, int lock_fd) : folder_(std::move(folder)), lock_fd_(lock_fd) {}

InstanceClaim::InstanceClaim(InstanceClaim&& other) noexcept
    : folder_(std::move(other.folder_)),
      lock_fd_(std::exchange(other.lock_fd_, -1)),
      service_(std::move(other.service_)),
      bring_forward_(std::move(other.bring_forward_)) {}

InstanceClaim::~InstanceClaim() {
  if (service_) {
    g_socket_service_stop(service_.get());
    g_socket_listener_close(G_SOCKET_LISTENER(service_.get()));
    g_signal_handlers_disconnect_by_data(service_.get(), this);
    ::unlink((folder_ / kSocketName).c_str());
  }
  if (lock_fd_ >= 0) ::close(lock_fd_);  // lets go of the lock
}

std::optional<InstanceClaim> InstanceClaim::take(const fs::path& folder) {
  // Close-on-exec: the engine's own processes must not keep the lock alive.
  const int fd = ::open((folder / kLockName).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return std::nullopt;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return std::nullopt;
  }
  return InstanceClaim(folder, fd);
}

std::optional<InstanceClaim> InstanceClaim::take_within(const fs::path& folder, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (auto claim = take(folder)) return claim;
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

void InstanceClaim::listen(std::function<Answer()> bring_forward) {
  bring_forward_ = std::move(bring_forward);
  const fs::path path = folder_ / kSocketName;
  // A socket left by a copy that ended without cleaning up; the lock says it is gone.
  ::unlink(path.c_str());
  GObjectPtr<GSocketAddress> address(g_unix_socket_address_new(path.c_str()));
  service_.reset(g_socket_service_new());
  GError* error = nullptr;
  if (!g_socket_listener_add_address(G_SOCKET_LISTENER(service_.get()), address.get(), G_SOCKET_TYPE_STREAM,
                                     G_SOCKET_PROTOCOL_DEFAULT, nullptr, nullptr, &error)) {
    // A later start then says that it could not reach this copy.
    g_printerr("Quillborne: cannot answer later starts: %s\n", error != nullptr ? error->message : "unknown error");
    g_clear_error(&error);
    service_.reset();
    return;
  }
  ::chmod(path.c_str(), 0600);
  g_signal_connect(service_.get(), "incoming", G_CALLBACK(&InstanceClaim::on_incoming), this);
  g_socket_service_start(service_.get());
}

gboolean InstanceClaim::on_incoming(GSocketService*, GSocketConnection* connection, GObject*, gpointer self) {
  auto* request = new Request{GObjectPtr<GSocketConnection>(G_SOCKET_CONNECTION(g_object_ref(connection))),
                              {},
                              &static_cast<InstanceClaim*>(self)->bring_forward_};
  GInputStream* in = g_io_stream_get_input_stream(G_IO_STREAM(connection));
  g_input_stream_read_async(in, request->buffer, sizeof request->buffer - 1, G_PRIORITY_DEFAULT, nullptr,
                            &InstanceClaim::on_incoming_read, request);
  return TRUE;
}

void InstanceClaim::on_incoming_read(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Request> request(static_cast<Request*>(data));
  const gssize got = g_input_stream_read_finish(G_INPUT_STREAM(source), result, nullptr);
  if (got <= 0) return;
  if (std::string_view(request->buffer, static_cast<std::size_t>(got)) != kRaise) return;
  const Answer answer = (*request->bring_forward)();
  const std::string_view reply = answer == Answer::raised ? kRaised : kClosing;
  GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(request->connection.get()));
  g_output_stream_write_all(out, reply.data(), reply.size(), nullptr, nullptr, nullptr);
  g_io_stream_close(G_IO_STREAM(request->connection.get()), nullptr, nullptr);
}

std::optional<InstanceClaim::Answer> ask_running_copy(const fs::path& folder, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  const std::string path = (folder / kSocketName).string();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return std::nullopt;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const auto left_ms = [&] {
    return static_cast<int>(std::max<long long>(
        0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count()));
  };
  for (;;) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::nullopt;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      ::close(fd);
      // The running copy may have taken its lock and not yet opened its socket.
      if (left_ms() == 0) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      continue;
    }
    std::string reply;
    if (::send(fd, kRaise.data(), kRaise.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(kRaise.size())) {
      char chunk[64];
      while (reply.find('\n') == std::string::npos) {
        pollfd one{fd, POLLIN, 0};
        if (::poll(&one, 1, left_ms()) <= 0) break;
        const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
        if (got <= 0) break;
        reply.append(chunk, static_cast<std::size_t>(got));
      }
    }
    ::close(fd);
    if (reply == kRaised) return InstanceClaim::Answer::raised;
    if (reply == kClosing) return InstanceClaim::Answer::closing;
    return std::nullopt;
  }
}

}  // namespace qb::shell::gtk
