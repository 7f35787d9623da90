/*
 * Tests WriteInPlace by staging new content beside a target, opening both files through the
 * platform helpers, and then checking the result, the target's bytes, the saved-copy name and the
 * files left in the folder. The first test runs four cases: longer, shorter and empty new content,
 * and an empty target. Each expects kWritten, an emptied saved name and only the two files. The
 * second passes a read-only descriptor as the target, so the copy and its undo both fail, and it
 * expects kDamaged and a saved copy that holds the old content.
 */
#include "platform/in_place_write.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/test_folder.h"

namespace kelvador {
namespace {

using testing::ReadWholeFile;
using testing::TestFolder;
using testing::WriteWholeFile;

TEST(InPlaceWrite, TheTargetGetsExactlyTheStagedContentAndNoCopyStays) {
  struct Case {
    const char* name;
    std::string old_content;
    std::string new_content;
  };
  const Case cases[] = {
      {"longer new content", "old", std::string(3 << 20, 'n')},
      {"shorter new content cuts the rest away", std::string(100000, 'o'), "new"},
      {"empty new content", "old", ""},
      {"an empty target", "", "new\nlines\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestFolder folder;
    const std::string target = folder.File("out.txt");
    const std::string staged = folder.File("staged");
    WriteWholeFile(target, c.old_content);
    WriteWholeFile(staged, c.new_content);
    const int target_fd = OpenToWriteInPlace(target);
    const int staged_fd = OpenToCopyFrom(staged);
    ASSERT_GE(target_fd, 0);
    ASSERT_GE(staged_fd, 0);
    // Starting non-empty proves that a success clears the saved name.
    std::string saved = "unchanged";
    EXPECT_EQ(WriteInPlace(target_fd, staged_fd, target, folder.path(), &saved),
              InPlaceResult::kWritten);
    CloseInPlaceFile(target_fd);
    CloseInPlaceFile(staged_fd);
    // EXPECT_TRUE keeps a failure from printing megabytes of content.
    EXPECT_TRUE(ReadWholeFile(target) == c.new_content);
    EXPECT_EQ(saved, "");
    // Only the target and the staged file may remain: no saved copy or other file is left behind.
    std::vector<std::string> names = folder.Names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"out.txt", "staged"}));
  }
}

// A descriptor that refuses writing fails the copy and the copy back alike:
// the saved copy of the old content stays, and is named.
TEST(InPlaceWrite, AFailureThatCannotBeUndoneKeepsTheSavedCopy) {
  TestFolder folder;
  const std::string target = folder.File("out.txt");
  const std::string staged = folder.File("staged");
  WriteWholeFile(target, "old content");
  WriteWholeFile(staged, "new");
  // Opened for reading only, so every write to it fails.
  const int read_only = OpenToCopyFrom(target);
  const int staged_fd = OpenToCopyFrom(staged);
  std::string saved;
  EXPECT_EQ(WriteInPlace(read_only, staged_fd, target, folder.path(), &saved),
            InPlaceResult::kDamaged);
  CloseInPlaceFile(read_only);
  CloseInPlaceFile(staged_fd);
  ASSERT_NE(saved, "");
  EXPECT_EQ(ReadWholeFile(saved), "old content");
  EXPECT_NE(saved.find("out.txt.kelvador-saved-"), std::string::npos) << saved;
}

}  // namespace
}  // namespace kelvador
