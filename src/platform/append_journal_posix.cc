#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/append_journal.h"
#include "platform/paths.h"

namespace kelvador::journal_platform {
namespace {

// The signals whose default action ends the process and that a handler can
// catch; SIGKILL cannot be caught, and the next run cuts back for it.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM};
constexpr std::size_t kPathSize = 4096;

// What the signal handler needs. Process-wide on purpose: a handler receives
// nothing but the signal number. Written only while it is disarmed.
struct SignalCutBack {
  std::atomic<int> armed{0};
  int write_fd = -1;  // the descriptor the records go to
  int own_fd = -1;    // a second descriptor of the same file, for cutting
  std::int64_t length = 0;
  char journal[kPathSize] = {};
  struct sigaction previous[std::size(kEndingSignals)] = {};
  bool installed[std::size(kEndingSignals)] = {};
};
SignalCutBack g_cut_back;

extern "C" void CutBackAndEnd(int signal_number) {
  const int saved_errno = errno;
  if (g_cut_back.armed.exchange(0) == 1) {
    // A write still running in another thread finishes first (a write and a
    // cut of one file take turns); later ones go nowhere.
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
      dup2(null, g_cut_back.write_fd);
      close(null);
    }
    if (ftruncate(g_cut_back.own_fd, g_cut_back.length) == 0 && fsync(g_cut_back.own_fd) == 0 &&
        g_cut_back.journal[0] != '\0') {
      unlink(g_cut_back.journal);
    }
  }
  for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
    if (kEndingSignals[i] == signal_number && g_cut_back.installed[i]) {
      sigaction(signal_number, &g_cut_back.previous[i], nullptr);
    }
  }
  errno = saved_errno;
  // Blocked while this handler runs: delivered on return, to what was there
  // before (the default action ends the process as the signal would have).
  raise(signal_number);
}

void Install() {
  struct sigaction action {};
  action.sa_handler = CutBackAndEnd;
  sigemptyset(&action.sa_mask);
  for (int signal_number : kEndingSignals) sigaddset(&action.sa_mask, signal_number);
  for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
    struct sigaction current {};
    if (sigaction(kEndingSignals[i], nullptr, &current) != 0) continue;
    if ((current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_IGN) continue;
    g_cut_back.previous[i] = current;
    g_cut_back.installed[i] = sigaction(kEndingSignals[i], &action, nullptr) == 0;
  }
}

void Uninstall() {
  for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
    if (!g_cut_back.installed[i]) continue;
    sigaction(kEndingSignals[i], &g_cut_back.previous[i], nullptr);
    g_cut_back.installed[i] = false;
  }
}

void SyncFolderOf(const std::string& path) {
  std::string folder;
  std::string base;
  SplitTargetName(path, &folder, &base);
  SyncFolder(folder);
}

}  // namespace

void SyncFolder(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

std::string ResolvedPath(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return path;
  std::string resolved = real;
  std::free(real);
  return resolved;
}

bool Identify(int fd, std::uint64_t* device, std::uint64_t* file) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return false;
  *device = static_cast<std::uint64_t>(info.st_dev);
  *file = static_cast<std::uint64_t>(info.st_ino);
  return true;
}

int WriteDurably(const std::string& path, const std::string& text) {
  constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  int fd = open(path.c_str(), kFlags, 0644);
  if (fd < 0 && errno == EEXIST && unlink(path.c_str()) == 0) fd = open(path.c_str(), kFlags, 0644);
  if (fd < 0) return -1;
  bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ok = fsync(fd) == 0 && ok;
  ok = close(fd) == 0 && ok;
  if (!ok) {
    unlink(path.c_str());
    return -1;
  }
  SyncFolderOf(path);
  return 0;
}

int ReadSmall(const std::string& path, std::size_t limit, std::string* text) {
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  // A name too long for the system was never written either.
  if (fd < 0) return errno == ENOENT || errno == ENAMETOOLONG ? 1 : -1;
  text->assign(limit, '\0');
  ssize_t got;
  do {
    got = read(fd, text->data(), limit);
  } while (got < 0 && errno == EINTR);
  close(fd);
  if (got < 0) return -1;
  text->resize(static_cast<std::size_t>(got));
  return 0;
}

int RemoveDurably(const std::string& path) {
  if (unlink(path.c_str()) != 0) return errno == ENOENT ? 0 : -1;
  SyncFolderOf(path);
  return 0;
}

std::int64_t Length(int fd) {
  struct stat info {};
  return fstat(fd, &info) == 0 ? static_cast<std::int64_t>(info.st_size) : -1;
}

int CutDurably(int fd, std::int64_t length) {
  return ftruncate(fd, static_cast<off_t>(length)) == 0 && fsync(fd) == 0 ? 0 : -1;
}

int SyncData(int fd) { return fdatasync(fd) == 0 ? 0 : -1; }

void ArmSignalCutBack(int fd, std::int64_t length, const std::string& journal_path) {
  if (g_cut_back.armed.exchange(0) == 1) {
    Uninstall();
    close(g_cut_back.own_fd);
    g_cut_back.own_fd = -1;
  }
  if (fd < 0) return;
  g_cut_back.own_fd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (g_cut_back.own_fd < 0) return;
  g_cut_back.write_fd = fd;
  g_cut_back.length = length;
  const std::size_t size = journal_path.size() < kPathSize ? journal_path.size() : 0;
  std::memcpy(g_cut_back.journal, journal_path.data(), size);
  g_cut_back.journal[size] = '\0';
  Install();
  g_cut_back.armed.store(1, std::memory_order_release);
}

}  // namespace kelvador::journal_platform
