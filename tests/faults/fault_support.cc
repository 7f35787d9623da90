/*
 * Starts kelvador as a child process whose standard output and error go to one log file,
 * optionally with a file-size limit, extra environment, or setpriv's switch to the unprivileged
 * id; watches it; and collects its exit status. Callers start a run, poll with WaitUntil using
 * HasEnded, HoldsOpen or FileSize, and then reap it with WaitForExit. HasEnded leaves the child
 * unreaped, so WaitForExit still gets the status afterwards. SmallDisk mounts a size-limited tmpfs
 * in a mount namespace private to the test process, and the remaining helpers list folder entries,
 * report file sizes and hand an installation over to the unprivileged id.
 */
#include "faults/fault_support.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace kelvador::testing {

pid_t StartKelvador(const Installation& installation, const std::vector<std::string>& arguments,
                    const std::string& log_path, long long file_size_limit,
                    const std::map<std::string, std::string>& environment, bool unprivileged) {
  const std::string id = std::to_string(kUnprivilegedId);
  std::vector<std::string> words;
  if (unprivileged) {
    // setpriv sets the real and effective user and group ids and clears the supplementary groups
    // before it execs kelvador, so it becomes the program that is started.
    words = {"/usr/bin/setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups", "--"};
  }
  words.push_back(BuiltProgram("kelvador"));
  words.insert(words.end(), arguments.begin(), arguments.end());
  const std::string program = words.front();
  const std::string cwd = installation.work();
  // Built before fork, so the child only opens files, duplicates descriptors and execs; the
  // pointers refer to words, which the child's copy of memory keeps valid.
  std::vector<char*> argv;
  for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    const int log = ::open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int null = ::open("/dev/null", O_RDONLY);
    // Exit codes 126, 125 and 127 mark a failure to set up, to apply the limit or to exec, and
    // WaitForExit returns them as they are.
    if (log < 0 || null < 0 || ::chdir(cwd.c_str()) != 0) ::_exit(126);
    RestoreDefaultSignals();
    // Negative means no limit. The soft and hard limits are both set, so the child cannot raise
    // the soft one; e.g. 32 << 20 gives 33554432 bytes.
    if (file_size_limit >= 0) {
      const rlimit limit{static_cast<rlim_t>(file_size_limit),
                         static_cast<rlim_t>(file_size_limit)};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(125);
    }
    ::dup2(null, 0);
    ::dup2(log, 1);
    ::dup2(log, 2);
    // The variables are set after fork, so only the child sees them, and existing values are
    // overwritten.
    for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  return pid;
}

pid_t StartKelvador(const Installation& installation, const std::vector<std::string>& arguments,
                    const std::string& log_path, long long file_size_limit) {
  // Minus one means no file-size limit; with no extra environment and no privilege drop.
  return StartKelvador(installation, arguments, log_path, file_size_limit, {}, false);
}

pid_t StartKelvador(const Installation& installation, const std::vector<std::string>& arguments,
                    const std::string& log_path,
                    const std::map<std::string, std::string>& environment, bool unprivileged) {
  return StartKelvador(installation, arguments, log_path, -1, environment, unprivileged);
}

int WaitForExit(pid_t pid) {
  int status = 0;
  // Retries when a signal interrupts the wait; any other error, such as an unknown or already
  // reaped pid, gives -1.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  // Follows the shell's convention: a death by signal N gives 128 + N, e.g. SIGKILL gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool HasEnded(pid_t pid) {
  siginfo_t info{};
  // WNOWAIT leaves the child unreaped. A running or merely stopped child gives success with si_pid
  // left at zero, which is why si_pid is checked.
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == pid;
}

bool HoldsOpen(pid_t pid, const std::string& path) {
  struct stat wanted;
  if (::stat(path.c_str(), &wanted) != 0) return false;
  const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
  std::error_code error;
  // stat follows each descriptor's /proc link, and a match needs both the same device and the same
  // inode. If the folder cannot be read, for example because the process has gone, the loop is
  // empty and the function returns false.
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    struct stat open_file;
    if (::stat(entry.path().c_str(), &open_file) == 0 && open_file.st_dev == wanted.st_dev &&
        open_file.st_ino == wanted.st_ino) {
      return true;
    }
  }
  return false;
}

bool InContinuousIntegration() {
  const char* ci = std::getenv("CI");
  // Only the exact value "true" counts.
  return ci != nullptr && std::string(ci) == "true";
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  // One last check after the deadline, so a condition that becomes true just as time runs out
  // still counts.
  return done();
}

SmallDisk::SmallDisk(const std::string& folder, int megabytes) : folder_(folder) {
  // A mount needs an existing folder to mount over.
  std::filesystem::create_directories(folder_);
  // A mount namespace of this process alone: the tmpfs is never seen outside
  // it and goes with the process, whatever happens to the test.
  static const bool own_namespace =
      ::unshare(CLONE_NEWNS) == 0 &&
      ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
  if (!own_namespace) {
    // Every later SmallDisk in the process also fails, because the namespace result is cached in a
    // static.
    reason_ = std::string("no mount namespace: ") + std::strerror(errno);
    return;
  }
  // E.g. megabytes 32 gives "size=32m,mode=0755".
  const std::string options = "size=" + std::to_string(megabytes) + "m,mode=0755";
  if (::mount("tmpfs", folder_.c_str(), "tmpfs", 0, options.c_str()) == 0) {
    mounted_ = true;
  } else {
    reason_ = std::strerror(errno);
  }
}

SmallDisk::~SmallDisk() {
  // MNT_DETACH lets the unmount succeed even while a file on the tmpfs is still open.
  if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
}

ProcessResult RunKelvadorUnprivileged(const Installation& installation,
                                      const std::vector<std::string>& arguments) {
  const std::string id = std::to_string(kUnprivilegedId);
  std::vector<std::string> wrapped{"--reuid=" + id, "--regid=" + id, "--clear-groups", "--",
                                   BuiltProgram("kelvador")};
  wrapped.insert(wrapped.end(), arguments.begin(), arguments.end());
  return RunProgram("/usr/bin/setpriv", wrapped, installation.work());
}

void GiveToUnprivilegedUser(const Installation& installation) {
  const std::filesystem::path root = installation.root();
  auto give = [](const std::filesystem::path& path) {
    // lchown changes a symbolic link itself rather than its target. The first failure throws.
    if (::lchown(path.c_str(), kUnprivilegedId, kUnprivilegedId) != 0) {
      throw std::runtime_error("chown " + path.string());
    }
  };
  give(root);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) give(entry.path());
}

std::vector<std::string> EntriesStartingWith(const std::string& folder, const std::string& prefix) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    // An empty prefix matches every entry, and a missing folder gives an empty list.
    if (name.compare(0, prefix.size(), prefix) == 0) names.push_back(name);
  }
  return names;
}

long long FileSize(const std::string& path) {
  struct stat status;
  // Returns -1 when stat fails; stat follows symbolic links.
  if (::stat(path.c_str(), &status) != 0) return -1;
  return status.st_size;
}

}  // namespace kelvador::testing
