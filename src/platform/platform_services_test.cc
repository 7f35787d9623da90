// The platform's services through their contracts, on each platform: the
// Windows build runs this program under Wine, so the *_windows.cc side is
// held to the same contracts as the POSIX side.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_lookup.h"
#include "platform/file_writer.h"
#include "platform/mapped_buffer.h"
#include "platform/output_file.h"
#include "platform/paths.h"
#include "platform/profile_file.h"
#include "platform/read_at.h"
#include "platform/system_memory.h"
#include "platform/temp_files.h"
#include "platform/terminal.h"
#include "support/test_folder.h"

namespace kelvador {
namespace {

using testing::ReadWholeFile;
using testing::TestFolder;
using testing::WriteWholeFile;

// What a line feed becomes in the download file: Windows writes it in text mode.
std::string InDownloadFile(const std::string& text) {
  // On POSIX, where the separator is '/', the text comes back unchanged; on Windows each line feed
  // gets a carriage return before it, so "new\nrecords" (11 bytes) becomes "new\r\nrecords" (12
  // bytes).
  if (kPathSeparator == '/') return text;
  std::string converted;
  for (char c : text) {
    if (c == '\n') converted += '\r';
    converted += c;
  }
  return converted;
}

// Writes all of `text` to `fd`; false when a write fails.
bool WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  // WriteToFile may take only part of what it is given, so the loop starts each write where the
  // last one stopped. A result of zero or less ends the loop with false, so a write that makes no
  // progress cannot loop for ever.
  while (done < text.size()) {
    const std::int64_t wrote = WriteToFile(fd, text.data() + done, text.size() - done);
    if (wrote <= 0) return false;
    done += static_cast<std::size_t>(wrote);
  }
  return true;
}

TEST(Paths, JoinAndSplitUseThePlatformsSeparator) {
  // Each expected name is built from kPathSeparator, so one table holds on both platforms:
  // "./A.INI" on POSIX, ".\A.INI" on Windows.
  const std::string sep(1, kPathSeparator);
  EXPECT_EQ(JoinPath(".", "A.INI"), "." + sep + "A.INI");
  // An empty folder stands for the working directory and gets no separator. A folder that already
  // ends in one does not get a second.
  EXPECT_EQ(FolderPrefix(""), "");
  EXPECT_EQ(FolderPrefix("dir"), "dir" + sep);
  EXPECT_EQ(FolderPrefix("dir" + sep), "dir" + sep);

  struct Case {
    std::string target, folder, base;
  };
  // A name with no folder splits to "." as its folder; ".." is kept as a folder like any other
  // component.
  const std::vector<Case> cases = {
      {"out.txt", ".", "out.txt"},
      {"dir" + sep + "out.txt", "dir", "out.txt"},
      {".." + sep + "up.txt", "..", "up.txt"},
  };
  for (const Case& c : cases) {
    std::string folder, base;
    SplitTargetName(c.target, &folder, &base);
    EXPECT_EQ(folder, c.folder) << c.target;
    EXPECT_EQ(base, c.base) << c.target;
  }
}

TEST(FileLookup, AFileNamedInAnotherLetterCaseIsFound) {
  TestFolder folder;
  WriteWholeFile(folder.File("Mixed.Ini"), "content");
  // A name that matches no file in any letter case comes back exactly as it was given.
  EXPECT_EQ(ReadWholeFile(ResolveFileName(folder.File("MIXED.INI"))), "content");
  EXPECT_EQ(ResolveFileName(folder.File("absent.ini")), folder.File("absent.ini"));
}

TEST(TempFiles, OnlyTheNamesThisProgramMakesAreTakenForItsOwn) {
  // Builds the bare name of a temporary file for process id 4711. The part up to the last
  // separator of the stem is cut off and `random` is put after it.
  const auto name_of = [](std::string_view kind, std::string_view random) {
    const std::string stem = TempFileStem("dir", "out.txt", kind, 4711);
    return stem.substr(stem.find_last_of(kPathSeparators) + 1) + std::string(random);
  };
  struct Case {
    std::string name;
    bool ours;
  };
  // The names taken as the program's own carry a known kind, a process id and a six-character
  // letter-and-digit tail after a leading dot and the target's name. Every case that changes one
  // of these parts is refused.
  const std::vector<Case> cases = {
      {name_of(kNewContentKind, "aB3xYz"), true},
      {name_of(kSortedRunKind, "Q9w2e1"), true},
      {".feed.kelvador-99999-archive", false},    // a user's own file
      {name_of(kNewContentKind, "aB3xY"), false},  // five random characters
      {name_of(kNewContentKind, "aB3xYz7"), false},
      {name_of(kNewContentKind, "aB3xYz~"), false},
      {name_of(kNewContentKind, "aB3-Yz"), false},
      {name_of("tmp-", "aB3xYz"), false},  // another kind
      {name_of(kSortedRunKind, "aB3xY"), false},
      {".out.txt.kelvador--aB3xYz", false},  // no process id
      {".out.txt.kelvador-x-runabcdef", false},
      {"out.txt.kelvador-4711-aB3xYz", false},  // not hidden
      {".kelvador-4711-aB3xYz", false},         // no name before
      {"out.txt", false},
      {".out.txt", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsTempFileName(c.name), c.ours) << c.name;
}

TEST(TempFiles, ATemporaryFileIsWrittenAndReadAtAnOffsetAndSurvivesTheCleanUp) {
  TestFolder folder;
  std::string path;
  // CreateTempFile returns a descriptor and stores the file's full path in `path`, which is read
  // back once the file is closed.
  const int fd = CreateTempFile(folder.path(), "out.txt", kNewContentKind, &path);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(WriteAll(fd, "0123456789"));
  char buffer[4] = {};
  EXPECT_EQ(ReadAt(fd, buffer, sizeof buffer, 3), 4);
  EXPECT_EQ(std::string(buffer, 4), "3456");
  // Offset 10 is just past the ten bytes written, so the read gives 0 rather than failing.
  EXPECT_EQ(ReadAt(fd, buffer, sizeof buffer, 10), 0);
  // The file of a live process is no abandoned file.
  RemoveAbandonedTempFiles(folder.path());
  EXPECT_EQ(folder.Names().size(), 1u);
  // Closing a named temporary file leaves it and its content in place; only the clean-up or an
  // explicit removal takes it away.
  CloseTempFile(fd);
  EXPECT_EQ(ReadWholeFile(path), "0123456789");
}

// Whether a file is abandoned is told by the file, not by the process id in
// its name: a file of this very process that nobody holds open goes.
TEST(TempFiles, TheCleanUpRemovesWhatNoRunHoldsAndNoOtherName) {
  TestFolder folder;
  std::string held;
  const int fd = CreateTempFile(folder.path(), "out.txt", kNewContentKind, &held);
  ASSERT_GE(fd, 0);
  // `held` ends in six random characters. Cutting them off leaves the stem with this process's id,
  // and "Dead01" after it makes a well-formed name that nobody holds open.
  const std::string own_pid_stem = held.substr(0, held.size() - 6);
  const std::string abandoned = own_pid_stem + "Dead01";
  // This name belongs to another process id (4711) and another kind, and is removed all the same
  // because no run holds it.
  const std::string run_file = TempFileStem(folder.path(), "out.txt", kSortedRunKind, 4711) + "aBc123";
  // "archive" is seven characters, so this name is not one of the program's, and the clean-up must
  // leave it.
  const std::string near_name = own_pid_stem + "archive";
  for (const std::string& path : {abandoned, run_file, near_name}) WriteWholeFile(path, "left");
  RemoveAbandonedTempFiles(folder.path());
  std::vector<std::string> names = folder.Names();
  std::sort(names.begin(), names.end());
  std::vector<std::string> expected;
  // Only the open file and the near name are expected to survive, compared as sorted bare names.
  for (const std::string& path : {held, near_name}) {
    expected.push_back(path.substr(path.find_last_of(kPathSeparators) + 1));
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected);
  CloseTempFile(fd);
}

TEST(TempFiles, AnAnonymousTemporaryFileLeavesNothingOnceClosed) {
  TestFolder folder;
  const int fd = CreateAnonymousTempFile(folder.path(), "out.txt");
  ASSERT_GE(fd, 0);
  // 10,003 bytes are written, so the last three, "end", start at offset 10000.
  ASSERT_TRUE(WriteAll(fd, std::string(10000, 'x') + "end"));
  char buffer[3] = {};
  EXPECT_EQ(ReadAt(fd, buffer, sizeof buffer, 10000), 3);
  EXPECT_EQ(std::string(buffer, 3), "end");
  CloseTempFile(fd);
  // Once closed, the anonymous file leaves no name behind in the folder.
  EXPECT_TRUE(folder.Names().empty());
}

TEST(MappedBuffer, GivesZeroedPagesThatKeepWhatIsWritten) {
  MappedBuffer buffer;
  // One byte past three pages forces a fourth page. The buffer may round up, so only a lower bound
  // on its size is checked.
  const std::size_t size = 3 * kMemoryPage + 1;
  ASSERT_TRUE(buffer.Allocate(size));
  ASSERT_GE(buffer.size(), size);
  buffer.Prefault();
  // Samples every 997th byte rather than each one to check that fresh pages read as zero.
  for (std::size_t at = 0; at < size; at += 997) EXPECT_EQ(buffer.data()[at], 0) << at;
  std::memset(buffer.data(), 'a', size);
  // The bytes just past the range given back, and the last byte, must still hold 'a' after the
  // call.
  buffer.GiveBackPages(0, kMemoryPage + 5);
  EXPECT_EQ(buffer.data()[kMemoryPage + 5], 'a');
  EXPECT_EQ(buffer.data()[size - 1], 'a');
  buffer.Release();
  EXPECT_FALSE(buffer);
}

TEST(OutputFile, ReplaceAppendAndAbandonLeaveTheExpectedContent) {
  struct Case {
    const char* name;
    // old_content is nullptr for a target that does not exist before Open.
    const char* old_content;  // nullptr: no file before
    bool replace;
    bool commit;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"replace a missing file", nullptr, true, true, InDownloadFile("new\nrecords")},
      {"replace an existing file", "old", true, true, InDownloadFile("new\nrecords")},
      {"append", "old", false, true, "old" + InDownloadFile("new\nrecords")},
      {"abandoned replace", "old", true, false, "old"},
      {"abandoned append", "old", false, false, "old"},
  };
  for (const Case& c : cases) {
    TestFolder folder;
    const std::string target = folder.File("out.txt");
    if (c.old_content != nullptr) WriteWholeFile(target, c.old_content);
    OutputFile file;
    ASSERT_EQ(file.Open(target, c.replace), 0) << c.name;
    ASSERT_TRUE(WriteAll(file.fd(), "new\nrecords")) << c.name;
    if (c.commit) {
      EXPECT_EQ(file.Commit(), 0) << c.name;
    } else {
      file.Abandon();
    }
    EXPECT_EQ(ReadWholeFile(target), c.expected) << c.name;
    // After a commit or an abandon, no temporary file may be left beside the target.
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"out.txt"}) << c.name;
  }
}

// A rename would leave the other name with the old content: both names get
// the new records, written in place; an abandoned one leaves both as they were.
TEST(OutputFile, AHardLinkedTargetIsWrittenInPlace) {
  for (const bool commit : {true, false}) {
    TestFolder folder;
    const std::string target = folder.File("out.txt");
    const std::string other = folder.File("other.txt");
    WriteWholeFile(target, "old content");
    std::filesystem::create_hard_link(target, other);
    OutputFile file;
    ASSERT_EQ(file.Open(target, true), 0);
    ASSERT_TRUE(WriteAll(file.fd(), "new\nrecords"));
    if (commit) {
      EXPECT_EQ(file.Commit(), 0);
    } else {
      file.Abandon();
    }
    // outcome() reports the path taken: "written in place" after a commit, "untouched" after an
    // abandon.
    EXPECT_STREQ(file.outcome(), commit ? "written in place" : "untouched");
    const std::string expected = commit ? InDownloadFile("new\nrecords") : "old content";
    EXPECT_EQ(ReadWholeFile(target), expected) << commit;
    EXPECT_EQ(ReadWholeFile(other), expected) << commit;
    std::vector<std::string> names = folder.Names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"other.txt", "out.txt"})) << commit;
  }
}

TEST(OutputFile, AFileInAMissingFolderCannotBeOpened) {
  TestFolder folder;
  OutputFile file;
  // Open fails with -1 and creates nothing, neither the folder nor a temporary file.
  EXPECT_EQ(file.Open(JoinPath(folder.path(), JoinPath("missing", "out.txt")), true), -1);
  EXPECT_TRUE(folder.Names().empty());
}

TEST(ProfileFile, TheSystemReadsAnInitializationFileWhereItCan) {
  TestFolder folder;
  WriteWholeFile(folder.File("A.INI"), "[S]\nKEY=value\n");
  const std::string read = SystemProfileString(folder.File("A.INI"), "S", "KEY", 100);
  // The value is read only where SystemReadsProfiles() says the system can do it; elsewhere the
  // result is empty. A missing key always gives the empty text.
  EXPECT_EQ(read, SystemReadsProfiles() ? "value" : "");
  EXPECT_EQ(SystemProfileString(folder.File("A.INI"), "S", "NONE", 100), "");
}

TEST(SystemServices, MemoryIsKnownAndAFileIsNoTerminal) {
  // The usable memory must be known and above zero; a temporary file's descriptor must not count
  // as a terminal.
  EXPECT_GT(UsableMemoryBytes(), 0u);
  TestFolder folder;
  std::string path;
  const int fd = CreateTempFile(folder.path(), "x", "t", &path);
  ASSERT_GE(fd, 0);
  EXPECT_FALSE(IsTerminal(fd));
  CloseTempFile(fd);
}

}  // namespace
}  // namespace kelvador
