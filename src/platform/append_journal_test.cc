/*
 * Tests for the append journal against real files in a temporary folder: the journal text Format
 * writes and the only forms Parse accepts, the journal names PathFor gives to short and long file
 * names, what Recover does with journals that match the file, name another file, record more than
 * the file holds or were torn, and a Begin followed by Finish or CutBack. Each file case checks
 * afterwards that no journal is left beside the file.
 */
#include "platform/append_journal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "support/files.h"
#include "support/test_folder.h"

namespace kelvador {
namespace {

using testing::ReadWholeFile;
using testing::TestFolder;
using testing::WriteWholeFile;

TEST(AppendJournal, OnlyACompleteJournalIsRead) {
  // The three numbers only need to come back unchanged; the text shows the layout: the tag line,
  // then length, device and file separated by single blanks and ended by a line end.
  const std::string complete = AppendJournal::Format({600, 2049, 131});
  EXPECT_EQ(complete, "kelvador append journal\n600 2049 131\n");
  struct Case {
    std::string text;
    bool read;
  };
  // Parse rejects the torn text because the file number must be followed by '\n'; "-1" because an
  // unsigned read stops at the minus sign; "more" because nothing may follow the last line end;
  // the other tag and the empty text fail the tag check.
  const Case cases[] = {
      {complete, true},
      {complete.substr(0, complete.size() - 1), false},  // torn before its line end
      {"kelvador append journal\n600 2049\n", false},
      {"kelvador append journal\n-1 2049 131\n", false},
      {"kelvador append journal\n600 2049 131\nmore", false},
      {"another journal\n600 2049 131\n", false},
      {"", false},
  };
  for (const Case& c : cases) {
    const std::optional<AppendJournal::Entry> entry = AppendJournal::Parse(c.text);
    EXPECT_EQ(entry.has_value(), c.read) << "'" << c.text << "'";
    if (entry && c.read) {
      EXPECT_EQ(entry->length, 600);
      EXPECT_EQ(entry->device, 2049u);
      EXPECT_EQ(entry->file, 131u);
    }
  }
}

TEST(AppendJournal, LongNamesGiveDistinctShortJournalNames) {
  // Both bases are 251 bytes, above the 200-byte limit, so each is cut to its first 100 bytes;
  // they differ only in the last byte, which the hex hash appended after a '-' tells apart.
  const std::string a = "/data/" + std::string(250, 'x') + "a";
  const std::string b = "/data/" + std::string(250, 'x') + "b";
  const std::string journal_a = AppendJournal::PathFor(a);
  EXPECT_NE(journal_a, AppendJournal::PathFor(b));
  // At most 1 + 100 + 1 + 16 + 17 = 135 bytes once the folder is taken off.
  EXPECT_LT(journal_a.size() - std::string("/data/").size(), 255u);
  // A base of 200 bytes or less is kept whole behind the leading dot.
  EXPECT_EQ(AppendJournal::PathFor("/data/out.txt"), "/data/.out.txt.kelvador-journal");
}

// A journal left beside a file, as a run that died would have left it.
struct RecoverCase {
  const char* name;
  std::string journal;  // written beside the file; empty: none
  std::string want;     // the file afterwards
};

TEST(AppendJournal, RecoverCutsBackOnlyWhatTheJournalOfThisFileRecords) {
  TestFolder folder;
  const std::string target = folder.File("out.txt");
  WriteWholeFile(target, "old+partial");
  // Opened only to learn the device and file number, so that the cases can write journals that
  // name this file or another.
  const int probe = open(target.c_str(), O_RDONLY);
  std::uint64_t device = 0;
  std::uint64_t file = 0;
  ASSERT_TRUE(journal_platform::Identify(probe, &device, &file));
  close(probe);
  // "old+partial" is 11 bytes: a matching journal recording 3 cuts it to "old", while a file
  // number one higher, a length of 50 (never lengthened) or a torn text leave it unchanged.
  const RecoverCase cases[] = {
      {"none", "", "old+partial"},
      {"this file", AppendJournal::Format({3, device, file}), "old"},
      {"another file", AppendJournal::Format({3, device, file + 1}), "old+partial"},
      {"longer than the file", AppendJournal::Format({50, device, file}), "old+partial"},
      {"torn", "kelvador append journal\n3 ", "old+partial"},
  };
  for (const RecoverCase& c : cases) {
    WriteWholeFile(target, "old+partial");
    if (!c.journal.empty()) WriteWholeFile(AppendJournal::PathFor(target), c.journal);
    const int fd = open(target.c_str(), O_WRONLY | O_APPEND);
    EXPECT_EQ(AppendJournal::Recover(fd, target), 0) << c.name;
    close(fd);
    EXPECT_EQ(ReadWholeFile(target), c.want) << c.name;
    // In every case Recover removes the journal, whether it cut the file or not.
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"out.txt"}) << c.name;
  }
}

TEST(AppendJournal, FinishKeepsTheAppendAndCutBackUndoesIt) {
  for (const bool keep : {true, false}) {
    TestFolder folder;
    const std::string target = folder.File("out.txt");
    WriteWholeFile(target, "old");
    const int fd = open(target.c_str(), O_WRONLY | O_APPEND);
    AppendJournal journal;
    // 3 is the length of "old"; 0 means a journal file was written, so the folder holds two names.
    ASSERT_EQ(journal.Begin(fd, target, 3), 0);
    EXPECT_EQ(folder.Names().size(), 2u) << "the journal beside the file";
    ASSERT_EQ(write(fd, "new", 3), 3);
    // Finish syncs the appended bytes and removes the journal; CutBack cuts back to the 3 bytes
    // given to Begin.
    EXPECT_EQ(keep ? journal.Finish() : journal.CutBack(), 0);
    close(fd);
    EXPECT_EQ(ReadWholeFile(target), keep ? "oldnew" : "old") << keep;
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"out.txt"}) << keep;
  }
}

}  // namespace
}  // namespace kelvador
