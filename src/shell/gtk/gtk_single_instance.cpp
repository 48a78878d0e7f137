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
#include <list>
#include <memory>
#include <system_error>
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

// The address of "instance.sock" in `folder`. When the plain path does not
// fit a socket address, the file is named through a descriptor of the
// folder ("/proc/self/fd/N/instance.sock"), which reaches it at any depth;
// the descriptor stays open while the address is in use. Never cut short:
// an address that cannot be made is an error.
class FolderSocketAddress {
 public:
  static Result<FolderSocketAddress> of(const fs::path& folder) {
    FolderSocketAddress made;
    std::string path = (folder / kSocketName).string();
    if (path.size() >= sizeof made.address_.sun_path) {
      made.folder_fd_ = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
      if (made.folder_fd_ < 0) return fail(std::system_category().message(errno));
      path = "/proc/self/fd/" + std::to_string(made.folder_fd_) + "/" + kSocketName;
    }
    made.address_.sun_family = AF_UNIX;
    std::memcpy(made.address_.sun_path, path.c_str(), path.size() + 1);
    made.path_ = std::move(path);
    return made;
  }
  FolderSocketAddress(FolderSocketAddress&& other) noexcept
      : folder_fd_(std::exchange(other.folder_fd_, -1)), address_(other.address_), path_(std::move(other.path_)) {}
  FolderSocketAddress& operator=(FolderSocketAddress&&) = delete;
  FolderSocketAddress(const FolderSocketAddress&) = delete;
  FolderSocketAddress& operator=(const FolderSocketAddress&) = delete;
  ~FolderSocketAddress() {
    if (folder_fd_ >= 0) ::close(folder_fd_);
  }

  const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&address_); }
  socklen_t size() const { return sizeof address_; }
  const std::string& path() const { return path_; }

 private:
  FolderSocketAddress() = default;
  int folder_fd_ = -1;
  sockaddr_un address_{};
  std::string path_;
};

}  // namespace

// What the running copy keeps of the later starts talking to it. Shared
// with every request in flight, so that one ending after the claim is gone
// finds it gone instead of a dangling claim.
struct InstanceClaim::Incoming : std::enable_shared_from_this<InstanceClaim::Incoming> {
  std::function<Answer()> bring_forward;
  bool closed = false;
  struct Request;
  std::list<Request*> open;  // oldest first
};

// One request in flight: its connection, what it sent, and its time limit.
struct InstanceClaim::Incoming::Request {
  std::shared_ptr<Incoming> incoming;
  GObjectPtr<GSocketConnection> connection;
  GObjectPtr<GCancellable> cancellable{g_cancellable_new()};
  guint timeout = 0;
  char buffer[64] = {};
};

InstanceClaim::InstanceClaim(fs::path folder, int lock_fd) : folder_(std::move(folder)), lock_fd_(lock_fd) {}

InstanceClaim::InstanceClaim(InstanceClaim&& other) noexcept
    : folder_(std::move(other.folder_)),
      lock_fd_(std::exchange(other.lock_fd_, -1)),
      service_(std::move(other.service_)),
      incoming_(std::move(other.incoming_)) {}

InstanceClaim::~InstanceClaim() {
  if (service_) {
    g_socket_service_stop(service_.get());
    g_socket_listener_close(G_SOCKET_LISTENER(service_.get()));
    g_signal_handlers_disconnect_by_data(service_.get(), incoming_.get());
    ::unlink((folder_ / kSocketName).c_str());
  }
  if (incoming_) {
    incoming_->closed = true;
    for (auto* request : incoming_->open) g_cancellable_cancel(request->cancellable.get());
    incoming_->open.clear();
  }
  if (lock_fd_ >= 0) ::close(lock_fd_);  // lets go of the lock
}

Result<std::optional<InstanceClaim>> InstanceClaim::take(const fs::path& folder) {
  // Close-on-exec: the engine's own processes must not keep the lock alive.
  // A link planted at the name is never followed, and says so.
  const int fd = ::open((folder / kLockName).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    const int error = errno;
    if (error == ELOOP) return fail(std::string(kLockName) + " is a symbolic link");
    return fail(std::string(kLockName) + " cannot be opened (" + std::system_category().message(error) + ")");
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return std::optional<InstanceClaim>();
  }
  return std::optional<InstanceClaim>(InstanceClaim(folder, fd));
}

Result<std::optional<InstanceClaim>> InstanceClaim::take_within(const fs::path& folder,
                                                                std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    auto claim = take(folder);
    if (!claim || claim.value()) return claim;
    if (std::chrono::steady_clock::now() >= deadline) return claim;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

void InstanceClaim::listen(std::function<Answer()> bring_forward) {
  incoming_ = std::make_shared<Incoming>();
  incoming_->bring_forward = std::move(bring_forward);
  const fs::path path = folder_ / kSocketName;
  // A socket left by a copy that ended without cleaning up; the lock says it is gone.
  ::unlink(path.c_str());
  const auto report = [](const std::string& why) {
    // A later start then says that it could not reach this copy.
    g_printerr("Quillborne: cannot answer later starts: %s\n", why.c_str());
  };
  auto address = FolderSocketAddress::of(folder_);
  if (!address) {
    report(address.error());
    return;
  }
  GObjectPtr<GSocketAddress> socket_address(g_unix_socket_address_new(address.value().path().c_str()));
  service_.reset(g_socket_service_new());
  GError* error = nullptr;
  if (!g_socket_listener_add_address(G_SOCKET_LISTENER(service_.get()), socket_address.get(), G_SOCKET_TYPE_STREAM,
                                     G_SOCKET_PROTOCOL_DEFAULT, nullptr, nullptr, &error)) {
    report(error != nullptr ? error->message : "unknown error");
    g_clear_error(&error);
    service_.reset();
    return;
  }
  ::chmod(path.c_str(), 0600);
  g_signal_connect(service_.get(), "incoming", G_CALLBACK(&InstanceClaim::on_incoming), incoming_.get());
  g_socket_service_start(service_.get());
}

gboolean InstanceClaim::on_incoming(GSocketService*, GSocketConnection* connection, GObject*, gpointer data) {
  auto* incoming = static_cast<Incoming*>(data);
  // Room for the newest: the oldest request still waiting is given up.
  if (incoming->open.size() >= kMaxRequests) {
    g_cancellable_cancel(incoming->open.front()->cancellable.get());
    incoming->open.pop_front();
  }
  auto* request = new Incoming::Request{};
  request->incoming = incoming->shared_from_this();
  request->connection.reset(G_SOCKET_CONNECTION(g_object_ref(connection)));
  incoming->open.push_back(request);
  request->timeout = g_timeout_add(
      static_cast<guint>(kRequestTimeout.count()),
      [](gpointer pending) -> gboolean {
        auto* timed_out = static_cast<Incoming::Request*>(pending);
        timed_out->timeout = 0;
        g_cancellable_cancel(timed_out->cancellable.get());
        return G_SOURCE_REMOVE;
      },
      request);
  GInputStream* in = g_io_stream_get_input_stream(G_IO_STREAM(connection));
  g_input_stream_read_async(in, request->buffer, sizeof request->buffer - 1, G_PRIORITY_DEFAULT,
                            request->cancellable.get(), &InstanceClaim::on_incoming_read, request);
  return TRUE;
}

void InstanceClaim::on_incoming_read(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Incoming::Request> request(static_cast<Incoming::Request*>(data));
  if (request->timeout != 0) g_source_remove(request->timeout);
  Incoming& incoming = *request->incoming;
  std::erase(incoming.open, request.get());
  // Timed out, given up for a newer one, or the claim is gone: the read was
  // cancelled and the connection just closes.
  const gssize got = g_input_stream_read_finish(G_INPUT_STREAM(source), result, nullptr);
  GIOStream* stream = G_IO_STREAM(request->connection.get());
  if (got <= 0 || incoming.closed || std::string_view(request->buffer, static_cast<std::size_t>(got)) != kRaise) {
    g_io_stream_close(stream, nullptr, nullptr);
    return;
  }
  const Answer answer = incoming.bring_forward();
  const std::string_view reply = answer == Answer::raised ? kRaised : kClosing;
  g_output_stream_write_all(g_io_stream_get_output_stream(stream), reply.data(), reply.size(), nullptr, nullptr,
                            nullptr);
  g_io_stream_close(stream, nullptr, nullptr);
}

std::optional<InstanceClaim::Answer> ask_running_copy(const fs::path& folder, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  auto address = FolderSocketAddress::of(folder);
  if (!address) return std::nullopt;
  const auto left_ms = [&] {
    return static_cast<int>(std::max<long long>(
        0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count()));
  };
  for (;;) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::nullopt;
    if (::connect(fd, address.value().get(), address.value().size()) != 0) {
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
