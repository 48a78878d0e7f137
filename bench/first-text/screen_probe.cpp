// Screen probe for the first-text benchmark: starts a program on the X display
// it runs under (Xvfb), photographs the whole screen every 20 ms from the
// moment before exec, and reports when the window mapped, when the screen first
// showed what it shows once settled, and how much memory the program's process
// tree holds 5 s after the window mapped. Not part of the program.
//
//   qb_screen_probe [--frames DIR] [--settle MS] -- program [args...]
//
// "Settled" is the screen at map + settle (default 5000 ms). The first-drawn
// time is the first photograph from which every later one matches the settled
// screen: the screen is compared in 4 x 4 blocks of grey, and a photograph
// matches when fewer than 0.2 % of its blocks differ by more than 24 levels
// (a blinking caret, a late status word stay below that; a page of text, a
// missing editor or a library still loading do not). With --frames every
// photograph that differs from the one before is written to DIR as a PGM of
// the block means, named by its time, so the result can be checked by eye.
//
// Prints one line of key=value pairs, times in ms since just before exec:
//   map_ms first_ms frames rss_mib pss_mib processes

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <dirent.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kBlock = 4;
constexpr int kLevel = 24;
constexpr double kShare = 0.002;

struct Shot {
  double ms = 0;
  std::vector<std::uint8_t> grey;  // block means, row by row
};

class Camera {
 public:
  explicit Camera(Display* display) : display_(display) {
    const int screen = DefaultScreen(display);
    root_ = RootWindow(display, screen);
    width_ = DisplayWidth(display, screen);
    height_ = DisplayHeight(display, screen);
    if (XShmQueryExtension(display)) {
      image_ = XShmCreateImage(display, DefaultVisual(display, screen), DefaultDepth(display, screen), ZPixmap, nullptr,
                               &shm_, width_, height_);
      shm_.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image_->bytes_per_line) * height_, IPC_CREAT | 0600);
      shm_.shmaddr = image_->data = static_cast<char*>(shmat(shm_.shmid, nullptr, 0));
      shm_.readOnly = False;
      XShmAttach(display, &shm_);
      shmctl(shm_.shmid, IPC_RMID, nullptr);
    }
  }
  ~Camera() {
    if (image_ != nullptr) {
      XShmDetach(display_, &shm_);
      XDestroyImage(image_);
      shmdt(shm_.shmaddr);
    }
  }
  Camera(const Camera&) = delete;
  Camera& operator=(const Camera&) = delete;

  int columns() const { return width_ / kBlock; }
  int rows() const { return height_ / kBlock; }

  std::vector<std::uint8_t> take() {
    XImage* image = image_;
    XImage* plain = nullptr;
    if (image_ != nullptr) {
      XShmGetImage(display_, root_, image_, 0, 0, AllPlanes);
    } else {
      plain = XGetImage(display_, root_, 0, 0, width_, height_, AllPlanes, ZPixmap);
      image = plain;
    }
    std::vector<std::uint8_t> grey(static_cast<size_t>(columns()) * rows());
    for (int by = 0; by < rows(); ++by) {
      for (int bx = 0; bx < columns(); ++bx) {
        unsigned sum = 0;
        for (int y = by * kBlock; y < (by + 1) * kBlock; ++y) {
          const auto* row = reinterpret_cast<const std::uint32_t*>(image->data + y * image->bytes_per_line);
          for (int x = bx * kBlock; x < (bx + 1) * kBlock; ++x) {
            const std::uint32_t p = row[x];
            sum += ((p >> 16 & 0xff) * 3 + (p >> 8 & 0xff) * 6 + (p & 0xff)) / 10;
          }
        }
        grey[static_cast<size_t>(by) * columns() + bx] = static_cast<std::uint8_t>(sum / (kBlock * kBlock));
      }
    }
    if (plain != nullptr) XDestroyImage(plain);
    return grey;
  }

 private:
  Display* display_;
  Window root_;
  int width_ = 0;
  int height_ = 0;
  XImage* image_ = nullptr;
  XShmSegmentInfo shm_{};
};

std::size_t differing(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < a.size(); ++i) count += std::abs(int(a[i]) - int(b[i])) > kLevel;
  return count;
}

// Every process whose chain of parents leads to `root`, `root` included.
std::vector<int> process_tree(int root) {
  std::map<int, int> parent;
  if (DIR* proc = opendir("/proc")) {
    while (dirent* entry = readdir(proc)) {
      const int pid = std::atoi(entry->d_name);
      if (pid <= 0) continue;
      std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
      std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
      const auto close = text.rfind(')');
      if (close == std::string::npos) continue;
      int ppid = 0;
      char state = 0;
      if (std::sscanf(text.c_str() + close + 1, " %c %d", &state, &ppid) == 2) parent[pid] = ppid;
    }
    closedir(proc);
  }
  std::vector<int> tree;
  for (const auto& [pid, _] : parent) {
    for (int p = pid; p > 1; p = parent.count(p) ? parent[p] : 0) {
      if (p == root) {
        tree.push_back(pid);
        break;
      }
    }
  }
  return tree;
}

long field_kb(const std::string& file, const char* name) {
  std::ifstream in(file);
  std::string line;
  const std::size_t length = std::strlen(name);
  while (std::getline(in, line)) {
    if (line.compare(0, length, name) == 0) return std::atol(line.c_str() + length);
  }
  return 0;
}

void write_pgm(const std::string& path, const std::vector<std::uint8_t>& grey, int columns, int rows) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return;
  std::fprintf(out, "P5\n%d %d\n255\n", columns, rows);
  std::fwrite(grey.data(), 1, grey.size(), out);
  std::fclose(out);
}

}  // namespace

int main(int argc, char** argv) {
  std::string frames;
  double settle_ms = 5000;
  int first = 1;
  for (; first < argc; ++first) {
    const std::string arg = argv[first];
    if (arg == "--frames" && first + 1 < argc) {
      frames = argv[++first];
    } else if (arg == "--settle" && first + 1 < argc) {
      settle_ms = std::atof(argv[++first]);
    } else if (arg == "--") {
      ++first;
      break;
    } else {
      break;
    }
  }
  if (first >= argc) {
    std::fprintf(stderr, "usage: qb_screen_probe [--frames DIR] [--settle MS] -- program [args...]\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "screen probe: no X display\n");
    return 1;
  }
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  Camera camera(display);
  std::vector<Shot> shots;
  shots.push_back({0, camera.take()});  // the empty screen before the program

  const auto exec_epoch_ms =
      std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch()).count();
  const auto start = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    execvp(argv[first], argv + first);
    _exit(127);
  }
  const auto since = [&] { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); };

  std::optional<double> mapped;
  long rss_kb = 0;
  long pss_kb = 0;
  std::size_t processes = 0;
  for (;;) {
    const double at = since();
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == MapNotify && !mapped) mapped = at;
    }
    if (!mapped && at > 30000) break;
    shots.push_back({at, camera.take()});
    if (mapped && at >= *mapped + settle_ms) {
      for (int pid : process_tree(child)) {
        const std::string base = "/proc/" + std::to_string(pid);
        const long rss = field_kb(base + "/status", "VmRSS:");
        const long pss = field_kb(base + "/smaps_rollup", "Pss:");
        std::ifstream comm(base + "/comm");
        std::string name;
        std::getline(comm, name);
        std::fprintf(stderr, "process %d %s rss_kb=%ld pss_kb=%ld\n", pid, name.c_str(), rss, pss);
        rss_kb += rss;
        pss_kb += pss;
        ++processes;
      }
      break;
    }
    const double next = at + 20;
    while (since() < next) usleep(1000);
  }
  kill(child, SIGTERM);
  waitpid(child, nullptr, 0);
  if (!mapped) {
    std::fprintf(stderr, "screen probe: no window mapped within 30 s\n");
    return 1;
  }

  const auto& settled = shots.back().grey;
  const std::size_t allowed = static_cast<std::size_t>(kShare * static_cast<double>(settled.size()));
  std::size_t first_settled = shots.size() - 1;
  while (first_settled > 0 && differing(shots[first_settled - 1].grey, settled) <= allowed) --first_settled;
  if (!frames.empty()) {
    for (std::size_t i = 0; i < shots.size(); ++i) {
      if (i > 0 && differing(shots[i].grey, shots[i - 1].grey) == 0 && i != first_settled) continue;
      char name[64];
      std::snprintf(name, sizeof name, "/%06.0f%s.pgm", shots[i].ms, i == first_settled ? "-first" : "");
      write_pgm(frames + name, shots[i].grey, camera.columns(), camera.rows());
    }
  }
  std::fprintf(stderr, "exec_epoch_ms=%.1f\n", exec_epoch_ms);
  std::printf("map_ms=%.0f first_ms=%.0f frames=%zu rss_mib=%.0f pss_mib=%.0f processes=%zu\n", *mapped,
              shots[first_settled].ms, shots.size(), rss_kb / 1024.0, pss_kb / 1024.0, processes);
  return 0;
}
