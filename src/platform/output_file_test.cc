#include "platform/output_file.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <filesystem>

#include "support/test_folder.h"

namespace kelvador {
namespace {

using testing::ReadWholeFile;
using testing::TestFolder;
using testing::WriteWholeFile;

// Starts a replace of `target` in a child process, writes part of the new
// content and ends the child with `signal_number` before the commit.
int KillDuringReplace(const std::string& target, int signal_number) {
  const pid_t child = fork();
  if (child == 0) {
    OutputFile file;
    if (file.Open(target, true) != 0) _exit(2);
    const std::string part(1 << 16, 'n');
    if (write(file.fd(), part.data(), part.size()) != static_cast<ssize_t>(part.size())) _exit(3);
    raise(signal_number);
    _exit(4);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
}

TEST(OutputFile, ATerminatedReplaceKeepsTheOldTargetAndRemovesItsTemporaryFile) {
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    TestFolder folder;
    const std::string target = folder.File("out.txt");
    WriteWholeFile(target, "old");
    EXPECT_EQ(KillDuringReplace(target, signal_number), signal_number);
    EXPECT_EQ(ReadWholeFile(target), "old") << strsignal(signal_number);
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"out.txt"}) << strsignal(signal_number);
  }
}

TEST(OutputFile, AKilledReplaceKeepsTheOldTargetAndTheNextReplaceRemovesTheLeftover) {
  TestFolder folder;
  const std::string target = folder.File("out.txt");
  WriteWholeFile(target, "old");
  EXPECT_EQ(KillDuringReplace(target, SIGKILL), SIGKILL);
  EXPECT_EQ(ReadWholeFile(target), "old");
  std::vector<std::string> names = folder.Names();
  ASSERT_EQ(names.size(), 2u);
  const std::string leftover = names[0] == "out.txt" ? names[1] : names[0];
  EXPECT_EQ(leftover.rfind(".out.txt.kelvador-", 0), 0u) << leftover;

  OutputFile file;
  ASSERT_EQ(file.Open(target, true), 0);
  ASSERT_EQ(write(file.fd(), "new", 3), 3);
  ASSERT_EQ(file.Commit(), 0);
  EXPECT_EQ(ReadWholeFile(target), "new");
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"out.txt"});
}

TEST(OutputFile, AbandoningLeavesTheTargetAsItWas) {
  TestFolder folder;
  const std::string target = folder.File("out.txt");
  WriteWholeFile(target, "old");
  {
    OutputFile file;
    ASSERT_EQ(file.Open(target, true), 0);
    ASSERT_EQ(write(file.fd(), "new", 3), 3);
  }  // destroyed without Commit
  {
    OutputFile file;
    ASSERT_EQ(file.Open(target, false), 0);
    ASSERT_EQ(write(file.fd(), "more", 4), 4);
    file.Abandon();
  }
  EXPECT_EQ(ReadWholeFile(target), "old");
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"out.txt"});
}

TEST(OutputFile, ALongTargetNameStillGetsATemporaryFile) {
  TestFolder folder;
  const std::string target = folder.File(std::string(250, 'L'));
  OutputFile file;
  ASSERT_EQ(file.Open(target, true), 0);
  ASSERT_EQ(write(file.fd(), "x", 1), 1);
  ASSERT_EQ(file.Commit(), 0);
  EXPECT_EQ(ReadWholeFile(target), "x");
}

// A folder nested deep enough that `target_length` bytes name a file in it,
// each component within the 255-byte limit; its path is *target.
void MakeDeepFolder(const TestFolder& folder, std::size_t target_length, std::string* target) {
  std::string path = folder.path();
  const std::string leaf = "/out.txt";
  while (path.size() + leaf.size() < target_length) {
    const std::size_t room = target_length - leaf.size() - path.size() - 1;
    path += "/" + std::string(std::min<std::size_t>(room, 200), 'd');
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0) << path.size();
  }
  *target = path + leaf;
  ASSERT_EQ(target->size(), target_length);
}

// The target's own name fits the system's limit for a whole path (4,096
// bytes with its end): its temporary file beside it, whose name is longer,
// is still created, renamed, removed when abandoned and on a signal.
TEST(OutputFile, ATargetPathJustWithinTheLimitIsReplaced) {
  TestFolder folder;
  std::string target;
  MakeDeepFolder(folder, 4091, &target);
  std::string folder_of_target = target.substr(0, target.rfind('/'));
  const auto names = [&folder_of_target] {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder_of_target)) {
      found.push_back(entry.path().filename().string());
    }
    return found;
  };
  {
    OutputFile file;
    ASSERT_EQ(file.Open(target, true), 0);
    ASSERT_EQ(write(file.fd(), "new", 3), 3);
    ASSERT_EQ(file.Commit(), 0);
  }
  EXPECT_EQ(ReadWholeFile(target), "new");
  {
    OutputFile file;
    ASSERT_EQ(file.Open(target, true), 0);
    ASSERT_EQ(write(file.fd(), "other", 5), 5);
  }  // abandoned
  EXPECT_EQ(ReadWholeFile(target), "new");
  EXPECT_EQ(names(), std::vector<std::string>{"out.txt"});
  EXPECT_EQ(KillDuringReplace(target, SIGTERM), SIGTERM);
  EXPECT_EQ(ReadWholeFile(target), "new");
  EXPECT_EQ(names(), std::vector<std::string>{"out.txt"});
  {
    OutputFile file;
    ASSERT_EQ(file.Open(target, false), 0);
    ASSERT_EQ(write(file.fd(), "+", 1), 1);
    ASSERT_EQ(file.Commit(), 0);
  }
  EXPECT_EQ(ReadWholeFile(target), "new+");
}

TEST(OutputFile, AReadOnlyTargetCannotBeReplaced) {
  TestFolder folder;
  const std::string target = folder.File("out.txt");
  WriteWholeFile(target, "old");
  chmod(target.c_str(), 0444);
  // Permissions do not bind root: as root, the open is tried by a child that
  // has become an unprivileged user, in a folder that user may write.
  const pid_t child = fork();
  if (child == 0) {
    if (geteuid() == 0) {
      chmod(folder.path().c_str(), 0777);
      if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0) _exit(3);
    }
    OutputFile file;
    _exit(file.Open(target, true) == -1 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: opened, 3: could not become an unprivileged user";
  EXPECT_EQ(ReadWholeFile(target), "old");
}

}  // namespace
}  // namespace kelvador
