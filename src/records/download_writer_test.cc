/*
 * Runs WriteFile end to end on real files in a fresh test folder. Each test fills a RunState
 * through PrepareRun and calls WriteFile through Write, which captures stdout so a test can check
 * that nothing was printed. It then checks the target's bytes, permission bits and the folder's
 * listing. Failures on a full disk run in a forked child under a file size limit, so the limit and
 * the ignored signal never reach the test process; the child's result comes back as its exit
 * status.
 */
#include "records/download_writer.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdio>
#include <thread>

#include "platform/temp_files.h"
#include "records/record_list.h"
#include "support/test_folder.h"

namespace kelvador {
namespace {

using testing::ReadWholeFile;
using testing::TestFolder;
using testing::WriteWholeFile;

// A run whose fetch loop produced `records`, writing to `target`.
void PrepareRun(RunState& run, const std::string& target, int replace,
                const std::vector<std::string>& records, std::size_t memory_budget = 0) {
  run.arguments.target_file_name = target;
  run.arguments.replace_flag = static_cast<std::int16_t>(replace);
  run.options.memory_budget = memory_budget;
  for (const std::string& record : records) {
    // The count is raised along with the list because WriteFile reads a nonzero record_count with
    // no list as rows that were fetched but lost.
    AddRecord(run, record);
    ++run.record_count;
  }
}

struct Outcome {
  int result;
  std::string printed;
};

Outcome Write(RunState& run) {
  ::testing::internal::CaptureStdout();
  const int result = WriteFile(run);
  // Flushed before GetCapturedStdout, so that output still held in the stdio buffer is part of the
  // capture.
  std::fflush(stdout);
  return Outcome{result, ::testing::internal::GetCapturedStdout()};
}

mode_t ModeOf(const std::string& path) {
  struct stat info {};
  // If stat fails, info stays zeroed, so a missing file shows as mode 0 and fails the comparison.
  stat(path.c_str(), &info);
  // Keeps the permission, setuid, setgid and sticky bits and drops the file type bits.
  return info.st_mode & 07777;
}

TEST(WriteFile, ReplaceWritesTheRecordsInByteOrderWithoutSeparators) {
  TestFolder folder;
  const std::string target = folder.File("out.txt");
  RunState run;
  PrepareRun(run, target, 1, {"B1", "A2", "C3", "A2"});
  const Outcome outcome = Write(run);
  EXPECT_EQ(outcome.result, 0);
  EXPECT_EQ(outcome.printed, "");
  // Records are sorted bytewise, the duplicate is kept, and they are joined with no separator: A2,
  // A2, B1, C3.
  EXPECT_EQ(ReadWholeFile(target), "A2A2B1C3");
  // The umask can only be read by setting it, so it is set to 0 and then restored; a mask of 022
  // expects 0644.
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(ModeOf(target), 0666 & ~mask);
  // Only the target is left: no temporary file remains in the folder.
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"out.txt"});
}

TEST(WriteFile, ReplaceKeepsThePermissionBitsOfTheOldFile) {
  TestFolder folder;
  const std::string target = folder.File("out.txt");
  WriteWholeFile(target, "old content that is longer");
  chmod(target.c_str(), 0640);
  RunState run;
  PrepareRun(run, target, 1, {"new"});
  EXPECT_EQ(Write(run).result, 0);
  // The new content is shorter than the old, so no tail of the old content may remain.
  EXPECT_EQ(ReadWholeFile(target), "new");
  EXPECT_EQ(ModeOf(target), 0640u);
}

TEST(WriteFile, ReplaceThroughASymbolicLinkReplacesTheFileItNames) {
  TestFolder folder;
  WriteWholeFile(folder.File("real.txt"), "old");
  ASSERT_EQ(symlink("real.txt", folder.File("link.txt").c_str()), 0);
  RunState run;
  PrepareRun(run, folder.File("link.txt"), 1, {"new"});
  EXPECT_EQ(Write(run).result, 0);
  EXPECT_EQ(ReadWholeFile(folder.File("real.txt")), "new");
  struct stat info {};
  // lstat does not follow the link, so this checks that the link itself was left a link.
  ASSERT_EQ(lstat(folder.File("link.txt").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
}

TEST(WriteFile, AppendFollowsTheOldContentDirectly) {
  TestFolder folder;
  const std::string target = folder.File("out.txt");
  WriteWholeFile(target, "old\n");
  RunState run;
  PrepareRun(run, target, 0, {"y", "x"});
  EXPECT_EQ(Write(run).result, 0);
  // The sorted records x and y follow the old bytes with nothing added between them.
  EXPECT_EQ(ReadWholeFile(target), "old\nxy");
}

TEST(WriteFile, WithoutRecordsNothingIsOpened) {
  TestFolder folder;
  const std::string target = folder.File("out.txt");
  WriteWholeFile(target, "keep");
  RunState run;
  PrepareRun(run, target, 1, {});
  // No record was added and the count stays 0, so WriteFile returns before it opens the target.
  const Outcome outcome = Write(run);
  EXPECT_EQ(outcome.result, 0);
  EXPECT_EQ(outcome.printed, "");
  EXPECT_EQ(ReadWholeFile(target), "keep");
}

TEST(WriteFile, AMissingFolderCannotBeOpened) {
  TestFolder folder;
  for (int replace : {0, 1}) {
    RunState run;
    PrepareRun(run, folder.File("missing/out.txt"), replace, {"r"});
    const Outcome outcome = Write(run);
    // Both appending and replacing fail at the open, because the folder does not exist.
    EXPECT_EQ(outcome.result, kOutputNotOpened) << "replace " << replace;
    EXPECT_EQ(outcome.printed, "") << "replace " << replace;
  }
  // Neither mode left a temporary file behind.
  EXPECT_TRUE(folder.Names().empty());
}

TEST(WriteFile, AFifoIsWrittenDirectly) {
  TestFolder folder;
  const std::string fifo = folder.File("pipe");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string received;
  // Opening a FIFO for writing blocks until a reader opens it, so the reader starts first in its
  // own thread. It reads until the writer's end is closed.
  std::thread reader([&] { received = ReadWholeFile(fifo); });
  RunState run;
  PrepareRun(run, fifo, 1, {"b", "a"});
  EXPECT_EQ(Write(run).result, 0);
  reader.join();
  EXPECT_EQ(received, "ab");
  // Nothing else was created beside the FIFO.
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"pipe"});
}

TEST(WriteFile, AFullDeviceIsReportedAsAWriteFailure) {
  RunState run;
  // Writes to /dev/full fail with ENOSPC. With replace 0 the device is written directly.
  PrepareRun(run, "/dev/full", 0, {std::string(3 << 20, 'x')});
  const Outcome outcome = Write(run);
  EXPECT_EQ(outcome.result, kOutputNotWritten);
  EXPECT_EQ(outcome.printed, "");
}

// Adds `records` and runs WriteFile in a child process whose files may not
// grow past `size_limit` bytes (as on a full disk) and returns its result and
// printout. The records are added in the child: threads do not cross a fork.
Outcome WriteWithFileSizeLimit(const std::string& target, int replace,
                               const std::vector<std::string>& records, rlim_t size_limit,
                               const std::string& printout) {
  // Flushed before fork so that buffered output is not written a second time by the child.
  std::fflush(stdout);
  const pid_t child = fork();
  if (child == 0) {
    // Ignoring SIGXFSZ makes a write past the limit fail with EFBIG instead of killing the child.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{size_limit, size_limit};
    setrlimit(RLIMIT_FSIZE, &limit);
    std::freopen(printout.c_str(), "w", stdout);
    RunState run;
    PrepareRun(run, target, replace, records);
    const int result = WriteFile(run);
    std::fflush(stdout);
    // WriteFile returns 0, -1 or -2, so the exit status is 0, 1 or 2. The parent negates it back:
    // status 2 gives -2, kOutputNotWritten.
    _exit(-result);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  return Outcome{-WEXITSTATUS(status), ReadWholeFile(printout)};
}

TEST(WriteFile, AFailedAppendCutsTheFileBackToItsOldLength) {
  TestFolder folder;
  const std::string target = folder.File("out.txt");
  WriteWholeFile(target, "old content");
  const Outcome outcome =
      WriteWithFileSizeLimit(target, 0, {std::string(5 << 20, 'a'), std::string(5 << 20, 'b')},
                             1 << 20, folder.File("printed"));
  EXPECT_EQ(outcome.result, kOutputNotWritten);
  EXPECT_EQ(outcome.printed, "");
  EXPECT_EQ(ReadWholeFile(target), "old content");
}

TEST(WriteFile, AFailedReplaceKeepsTheOldContentAndLeavesNoTemporaryFile) {
  TestFolder folder;
  const std::string target = folder.File("out.txt");
  WriteWholeFile(target, "old content");
  const Outcome outcome =
      WriteWithFileSizeLimit(target, 1, {std::string(5 << 20, 'a'), std::string(5 << 20, 'b')},
                             1 << 20, folder.File("printed"));
  EXPECT_EQ(outcome.result, kOutputNotWritten);
  EXPECT_EQ(outcome.printed, "");
  EXPECT_EQ(ReadWholeFile(target), "old content");
  std::vector<std::string> names = folder.Names();
  // Sorted so the comparison does not depend on listing order. "printed" is the child's redirected
  // stdout.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"out.txt", "printed"}));
}

TEST(WriteFile, SpilledRecordsGiveTheSameBytesAndLeaveNoFiles) {
  TestFolder folder;
  std::vector<std::string> records;
  for (int i = 0; i < 120000; ++i) {
    char text[48];
    // Each record is 40 bytes: 16 digits, one byte and 23 digits. The first key scatters the
    // order, and 120000 records exceed the 1 MiB budget, so they spill to run files.
    std::snprintf(text, sizeof text, "%08d%08d\xe4%023d", (i * 7919) % 100003, i % 17, i);
    records.push_back(text);
  }
  std::string expected;
  {
    std::vector<std::string> sorted = records;
    std::sort(sorted.begin(), sorted.end());
    for (const std::string& r : sorted) expected += r;
  }
  RunState run;
  PrepareRun(run, folder.File("out.txt"), 1, records, std::size_t{1} << 20);
  EXPECT_EQ(Write(run).result, 0);
  // Checked before FreeRecords, which releases the list read here.
  EXPECT_TRUE(run.record_list->spilled());
  FreeRecords(run);
  EXPECT_TRUE(ReadWholeFile(folder.File("out.txt")) == expected);
  // The run files are gone once writing ends.
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"out.txt"});
}

// A temporary file is alive while a run holds its lock, whatever the process
// id in its name says: one of a process that still exists but holds nothing
// goes, one held (here by this process, as a run in another PID namespace
// would) stays.
TEST(WriteFile, RemovesTemporaryFilesNoRunHolds) {
  TestFolder folder;
  std::string live;
  // The returned descriptor holds the file's lock until CloseTempFile. live is cut down to the
  // bare name below.
  const int held = CreateTempFile(folder.path(), "out.txt", kNewContentKind, &live);
  ASSERT_GE(held, 0);
  live = live.substr(live.rfind('/') + 1);
  // Named for the parent process, which exists but holds no lock, so this file counts as abandoned
  // and is removed.
  const std::string abandoned = ".out.txt.kelvador-" + std::to_string(getppid()) + "-Ab12Cd";
  const std::string unrelated = ".out.txt.kelvador-notes";
  for (const std::string& name : {abandoned, unrelated}) WriteWholeFile(folder.File(name), "x");
  RunState run;
  PrepareRun(run, folder.File("out.txt"), 1, {"r"});
  EXPECT_EQ(Write(run).result, 0);
  std::vector<std::string> names = folder.Names();
  std::sort(names.begin(), names.end());
  std::vector<std::string> expected = {live, unrelated, "out.txt"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected);
  CloseTempFile(held);
}

}  // namespace
}  // namespace kelvador
