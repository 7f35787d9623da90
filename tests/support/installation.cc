/*
 * Runs built programs as child processes and manages a throwaway installation tree. RunProgram
 * forks, connects the child's standard input, output and error to pipes, then polls both output
 * pipes while feeding input without blocking; only after both outputs close does it reap the
 * child. Installation creates ROOT under the temporary folder with Files and work/app, writes
 * settings by running kelvador-settings through RunProgram, and removes the tree when destroyed.
 */
#include "support/installation.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kelvador::testing {
namespace {

void CheckSystem(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error(what + ": " + std::strerror(errno));
}

}  // namespace

ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& cwd, const std::string& input,
                         const std::map<std::string, std::string>& environment) {
  std::signal(SIGPIPE, SIG_IGN);  // a child that exits early must not kill the test
  int in_pipe[2], out_pipe[2], err_pipe[2];
  CheckSystem(::pipe(in_pipe) == 0 && ::pipe(out_pipe) == 0 && ::pipe(err_pipe) == 0, "pipe");
  const pid_t pid = ::fork();
  CheckSystem(pid >= 0, "fork");
  if (pid == 0) {
    ::dup2(in_pipe[0], 0);
    ::dup2(out_pipe[1], 1);
    ::dup2(err_pipe[1], 2);
    // The originals are closed once duplicated: if the child kept in_pipe[1] open, its standard
    // input would never reach end of file after the parent closes its end.
    for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) {
      ::close(fd);
    }
    // Exit status 126 marks a folder that could not be entered, and 127 an execv that failed.
    if (::chdir(cwd.c_str()) != 0) ::_exit(126);
    RestoreDefaultSignals();
    for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(in_pipe[0]);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);

  ProcessResult result;
  std::size_t written = 0;
  int in_fd = in_pipe[1];
  // With no input, the write end is closed at once so the child reads end of file. Otherwise it is
  // made non-blocking, so a full pipe cannot stall the loop while the child waits for its output
  // to be read.
  if (input.empty()) {
    ::close(in_fd);
    in_fd = -1;
  } else {
    ::fcntl(in_fd, F_SETFL, O_NONBLOCK);
  }
  std::string* sinks[] = {&result.out, &result.err};
  pollfd polls[3] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}, {in_fd, POLLOUT, 0}};
  // The loop runs until both output pipes have reached end of file or failed; a standard input
  // still open at that point is closed after the loop.
  while (polls[0].fd >= 0 || polls[1].fd >= 0) {
    polls[2].fd = in_fd;  // poll skips negative descriptors
    if (::poll(polls, 3, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      // POLLHUP and POLLERR also lead to a read, and a result of 0 or a real error then closes
      // that pipe.
      if (polls[i].fd < 0 || !(polls[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[65536];
      const ssize_t got = ::read(polls[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        ::close(polls[i].fd);
        polls[i].fd = -1;
      }
    }
    if (in_fd >= 0 && (polls[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      const ssize_t put = ::write(in_fd, input.data() + written, input.size() - written);
      if (put > 0) written += static_cast<std::size_t>(put);
      // A failed write, such as EPIPE once the child has closed its standard input (SIGPIPE is
      // ignored), closes the pipe, and so does writing the last byte, after which the child sees
      // end of file.
      if (put < 0 || written == input.size()) {
        ::close(in_fd);
        in_fd = -1;
      }
    }
  }
  if (in_fd >= 0) ::close(in_fd);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child killed by SIGKILL (9) reports 128 + 9 = 137.
  result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

void RestoreDefaultSignals() {
  // SIGKILL and SIGSTOP are skipped because their action cannot be changed.
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    if (signal_number != SIGKILL && signal_number != SIGSTOP) std::signal(signal_number, SIG_DFL);
  }
  // Resetting handlers does not clear a blocked mask inherited across fork, so the mask is emptied
  // as well.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

std::string BuiltProgram(const std::string& name) {
  const char* dir = std::getenv("KELVADOR_BIN_DIR");
  if (dir == nullptr) throw std::runtime_error("KELVADOR_BIN_DIR is not set");
  return std::string(dir) + "/" + name;
}

bool FileExists(const std::string& path) { return std::filesystem::exists(path); }

Installation::Installation() {
  // mkdtemp replaces the trailing XXXXXX in place, so pattern then holds the name of the folder it
  // created.
  std::string pattern = std::filesystem::temp_directory_path().string() + "/kelvador-test-XXXXXX";
  CheckSystem(::mkdtemp(pattern.data()) != nullptr, "mkdtemp");
  root_ = pattern;
  std::filesystem::create_directories(files());
  std::filesystem::create_directories(work());
}

Installation::~Installation() {
  std::error_code ignored;
  // Owner permissions are added back to the root first, for tests that restricted it. Errors are
  // ignored so that the destructor cannot throw.
  std::filesystem::permissions(root_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(root_, ignored);
}

void Installation::SetSetting(const std::string& key, const std::string& value) {
  // The value goes to the companion's standard input beside the argument "-", and the companion
  // runs with ROOT as its folder.
  const ProcessResult result = RunProgram(BuiltProgram("kelvador-settings"),
                                          {"set", settings_file(), key, "-"}, root_, value);
  if (result.exit_status != 0) {
    throw std::runtime_error("kelvador-settings set " + key + " failed: " + result.err);
  }
}

ProcessResult Installation::RunKelvador(const std::vector<std::string>& arguments,
                                        const std::map<std::string, std::string>& environment) const {
  // Empty input closes kelvador's standard input at once.
  return RunProgram(BuiltProgram("kelvador"), arguments, work(), {}, environment);
}

}  // namespace kelvador::testing
