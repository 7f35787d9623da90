/*
 * Checks ResolveTarget against a folder of real files and links. Each case names a target and the
 * kind it must resolve to, and also the descriptor or path where that kind carries one. Every case
 * runs, and each failure is reported with its target.
 */
#include "platform/target_path.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/test_folder.h"

namespace kelvador {
namespace {

using testing::TestFolder;
using testing::WriteWholeFile;
using Kind = TargetPath::Kind;

// Turns kinds into words, so a failed comparison prints "file" against "refused" rather than two
// enum values.
std::string KindName(Kind kind) {
  switch (kind) {
    case Kind::kRefused:
      return "refused";
    case Kind::kDescriptor:
      return "descriptor";
    case Kind::kFile:
      return "file";
    case Kind::kOther:
      return "other";
  }
  return "?";
}

// What each kind of name leads to, in a folder that is not sticky (the rules
// for sticky folders need another user and are in the end-to-end tests).
TEST(TargetPath, NamesLeadToADescriptorAFileOrSomethingElse) {
  TestFolder folder;
  const std::string file = folder.File("real.txt");
  WriteWholeFile(file, "x");
  const int open_fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(open_fd, 0);
  const std::string fd_text = std::to_string(open_fd);
  // Opened and closed at once, so its number names no open descriptor; "/dev/fd/N" for it fails
  // the fcntl check and is refused.
  int closed_fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  close(closed_fd);
  ASSERT_EQ(symlink(file.c_str(), folder.File("link").c_str()), 0);
  ASSERT_EQ(symlink("link", folder.File("link2").c_str()), 0);  // relative, two hops
  ASSERT_EQ(symlink(folder.File("gone.txt").c_str(), folder.File("dangling").c_str()), 0);
  // Resolving this link reads /proc/self as a link to /proc/<pid>, so the folder reached matches
  // IsOwnDescriptorFolder and the last name gives the descriptor.
  ASSERT_EQ(symlink(("/proc/self/fd/" + fd_text).c_str(), folder.File("to_fd").c_str()), 0);
  // StandardStream only sees the name it was first given, so this case is settled by following the
  // links that /dev/stdout leads through.
  ASSERT_EQ(symlink("/dev/stdout", folder.File("to_stdout").c_str()), 0);
  // Points at itself: each pass counts a link until the count passes 40 and the name is refused
  // with ELOOP.
  ASSERT_EQ(symlink("loop", folder.File("loop").c_str()), 0);
  ASSERT_EQ(mkdir(folder.File("sub").c_str(), 0755), 0);

  struct Case {
    std::string target;
    Kind kind;
    int descriptor;    // kDescriptor
    std::string path;  // kFile, kOther
  };
  // "missing.txt/" gets a "." pushed after its last part, so missing.txt is no longer last and its
  // ENOENT refuses it; "dangling" ends at a name that does not exist, which is a file to create.
  const std::vector<Case> cases = {
      {"/dev/stdout", Kind::kDescriptor, 1, ""},
      {"/dev/stderr", Kind::kDescriptor, 2, ""},
      {"/dev/fd/" + fd_text, Kind::kDescriptor, open_fd, ""},
      {"/proc/self/fd/" + fd_text, Kind::kDescriptor, open_fd, ""},
      {"/proc/" + std::to_string(getpid()) + "/fd/" + fd_text, Kind::kDescriptor, open_fd, ""},
      {folder.File("to_fd"), Kind::kDescriptor, open_fd, ""},
      {folder.File("to_stdout"), Kind::kDescriptor, 1, ""},
      {"/dev/fd/" + std::to_string(closed_fd), Kind::kRefused, -1, ""},
      {file, Kind::kFile, -1, file},
      {folder.File("missing.txt"), Kind::kFile, -1, folder.File("missing.txt")},
      {folder.File("link"), Kind::kFile, -1, file},
      {folder.File("link2"), Kind::kFile, -1, file},
      {folder.File("dangling"), Kind::kFile, -1, folder.File("gone.txt")},
      {folder.File("sub/../real.txt"), Kind::kFile, -1, file},
      {folder.File("sub/./x.txt"), Kind::kFile, -1, folder.File("sub/x.txt")},
      {"/dev/null", Kind::kOther, -1, "/dev/null"},
      {folder.File("sub"), Kind::kOther, -1, folder.File("sub")},
      {folder.File("loop"), Kind::kRefused, -1, ""},
      {folder.File("missing/x.txt"), Kind::kRefused, -1, ""},
      {folder.File("real.txt/x"), Kind::kRefused, -1, ""},
      {folder.File("missing.txt/"), Kind::kRefused, -1, ""},
      {"", Kind::kRefused, -1, ""},
  };
  // EXPECT rather than ASSERT, so one wrong case does not hide the ones after it.
  for (const Case& c : cases) {
    const TargetPath resolved = ResolveTarget(c.target);
    EXPECT_EQ(KindName(resolved.kind), KindName(c.kind)) << c.target;
    if (c.kind == Kind::kDescriptor) {
      EXPECT_EQ(resolved.descriptor, c.descriptor) << c.target;
    }
    if (c.kind == Kind::kFile || c.kind == Kind::kOther) {
      EXPECT_EQ(resolved.path, c.path) << c.target;
    }
  }
  close(open_fd);
}

// With no leading slash, the folder reached starts empty, so Join yields bare names: the link
// gives "real.txt", and "./new.txt" loses its "." to give "new.txt".
TEST(TargetPath, ARelativeNameStaysRelative) {
  TestFolder folder;
  WriteWholeFile(folder.File("real.txt"), "x");
  ASSERT_EQ(symlink("real.txt", folder.File("link").c_str()), 0);
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  // The targets are relative, so they must be resolved here; the old folder is restored before the
  // checks so that a failing check cannot leave the test process elsewhere.
  ASSERT_EQ(chdir(folder.path().c_str()), 0);
  const TargetPath resolved = ResolveTarget("link");
  const TargetPath plain = ResolveTarget("./new.txt");
  ASSERT_EQ(chdir(cwd), 0);
  EXPECT_EQ(resolved.path, "real.txt");
  EXPECT_EQ(plain.path, "new.txt");
}

}  // namespace
}  // namespace kelvador
