// A run killed while it appends to the download file. A signal it can catch
// (SIGTERM, SIGINT, SIGHUP) cuts the file back to its old length at once; after
// SIGKILL, the next run that takes the file's lock cuts it back, whether it
// has rows to write or none, and the temporary-file cleanup of other runs in
// the folder leaves the journal that tells the length alone.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "faults/append_runs.h"
#include "faults/fault_support.h"
#include "support/installation.h"

namespace kelvador::testing {
namespace {

const std::string kOldContent = "old download file\r\nwith two lines, kept byte for byte\n";
const char kJournalPrefix[] = ".out.txt.kelvador-";

struct KillCase {
  int signal_number;
  long long after_bytes;  // appended before the signal is sent
};

std::string Describe(const KillCase& c) {
  return std::string(strsignal(c.signal_number)) + " after " + std::to_string(c.after_bytes) +
         " bytes";
}

// Starts an append of BIG to out.txt (holding kOldContent) and sends the
// signal once the file has grown by the case's bytes; a machine that finishes
// first gets more rows. Returns the exit status (128 + signal), or -1 when
// every run finished first.
int KillDuringAppend(Installation& installation, const KillCase& c) {
  for (int rows = 40000; rows <= 320000; rows *= 2) {
    PrepareAppendRuns(installation, rows);
    WriteWholeFile(installation.InWork("out.txt"), kOldContent);
    const std::string log = installation.root() + "/big.log";
    const pid_t pid = StartKelvador(installation, {"BIG", "TA", "out.txt", "0"}, log);
    const bool grown = WaitUntil([&] {
      return HasEnded(pid) || FileSize(installation.InWork("out.txt")) >=
                                  static_cast<long long>(kOldContent.size()) + c.after_bytes;
    });
    if (grown && !HasEnded(pid)) {
      ::kill(pid, c.signal_number);
      return WaitForExit(pid);
    }
    WaitForExit(pid);
  }
  return -1;
}

TEST(KillDuringAppend, ACaughtSignalCutsTheFileBackAtOnce) {
  const KillCase cases[] = {
      {SIGTERM, 1},        {SIGINT, 1},        {SIGHUP, 1},
      {SIGTERM, 5 << 20},  {SIGINT, 5 << 20},  {SIGHUP, 5 << 20},
      {SIGTERM, 50 << 20}, {SIGINT, 50 << 20}, {SIGHUP, 50 << 20},
  };
  for (const KillCase& c : cases) {
    Installation installation;
    ASSERT_EQ(KillDuringAppend(installation, c), 128 + c.signal_number) << Describe(c);
    const std::string content = ReadWholeFile(installation.InWork("out.txt"));
    EXPECT_TRUE(content == kOldContent) << Describe(c) << ": size now " << content.size();
    EXPECT_EQ(EntriesStartingWith(installation.work(), kJournalPrefix), std::vector<std::string>{})
        << Describe(c);
    // Killed before its summary, the run has printed nothing (nor has a
    // sanitizer complained about the signal handler).
    EXPECT_EQ(ReadWholeFile(installation.root() + "/big.log"), "") << Describe(c);
  }
}

TEST(KillDuringAppend, AfterSigkillTheNextRunCutsBackWithRowsOrWithout) {
  const KillCase cases[] = {{SIGKILL, 1}, {SIGKILL, 5 << 20}, {SIGKILL, 50 << 20}};
  for (const KillCase& c : cases) {
    Installation installation;
    ASSERT_EQ(KillDuringAppend(installation, c), 128 + SIGKILL) << Describe(c);

    // A replace of another file in the folder removes abandoned temporary
    // files, but not the journal.
    const ProcessResult other = installation.RunKelvador({"SMALL", "T1", "other.txt", "1"});
    EXPECT_EQ(other.out, "5 Saetze kopiert in Datei other.txt \n") << Describe(c);
    EXPECT_NE(EntriesStartingWith(installation.work(), kJournalPrefix), std::vector<std::string>{})
        << Describe(c) << ": the journal is gone";

    const ProcessResult empty = installation.RunKelvador({"EMPTY", "T1", "out.txt", "0"});
    EXPECT_EQ(empty.exit_status, 0) << Describe(c);
    EXPECT_EQ(empty.out, "0 Saetze kopiert in Datei out.txt \n") << Describe(c);
    const std::string content = ReadWholeFile(installation.InWork("out.txt"));
    EXPECT_TRUE(content == kOldContent) << Describe(c) << ": size now " << content.size();
    EXPECT_EQ(EntriesStartingWith(installation.work(), kJournalPrefix), std::vector<std::string>{})
        << Describe(c);

    const ProcessResult next = installation.RunKelvador({"SMALL", "T1", "out.txt", "0"});
    EXPECT_EQ(next.out, "5 Saetze kopiert in Datei out.txt \n") << Describe(c);
    const std::string appended = ReadWholeFile(installation.InWork("out.txt"));
    EXPECT_TRUE(appended == kOldContent + kSmallRecords)
        << Describe(c) << ": size now " << appended.size();
  }
}

// The next run to append after SIGKILL cuts back before it appends its own
// records.
TEST(KillDuringAppend, AfterSigkillTheNextAppendStartsFromTheOldLength) {
  Installation installation;
  ASSERT_EQ(KillDuringAppend(installation, {SIGKILL, 5 << 20}), 128 + SIGKILL);
  const ProcessResult next = installation.RunKelvador({"SMALL", "T1", "out.txt", "0"});
  EXPECT_EQ(next.out, "5 Saetze kopiert in Datei out.txt \n");
  const std::string content = ReadWholeFile(installation.InWork("out.txt"));
  EXPECT_TRUE(content == kOldContent + kSmallRecords) << "size now " << content.size();
  EXPECT_EQ(EntriesStartingWith(installation.work(), kJournalPrefix), std::vector<std::string>{});
}

// A writable file in a folder this user may not write: no journal can be
// kept, and the append goes ahead without one.
TEST(KillDuringAppend, AFolderThatTakesNoJournalStillGetsTheAppend) {
  Installation installation;
  PrepareAppendRuns(installation, 10);
  WriteWholeFile(installation.InWork("out.txt"), kOldContent);
  GiveToUnprivilegedUser(installation);
  ASSERT_EQ(::chown(installation.work().c_str(), 0, 0), 0);
  ASSERT_EQ(::chmod(installation.work().c_str(), 0755), 0);
  const ProcessResult result =
      RunKelvadorUnprivileged(installation, {"SMALL", "T1", "out.txt", "0"});
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.out, "5 Saetze kopiert in Datei out.txt \n");
  EXPECT_EQ(ReadWholeFile(installation.InWork("out.txt")), kOldContent + kSmallRecords);
}

}  // namespace
}  // namespace kelvador::testing
