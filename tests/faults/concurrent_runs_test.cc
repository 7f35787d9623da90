// Two runs write one download file at the same time. They must take turns:
// the second waits for the first (and says so once on standard error), a
// failing append cuts back only what it appended itself, an append never lands
// in a file that a replace has just renamed away, and two appends never mix
// inside a record. Each case stops the first run with SIGSTOP once it is
// writing, starts the second, and lets the first go on with SIGCONT.
#include <gtest/gtest.h>
#include <signal.h>

#include <memory>
#include <string>

#include "faults/append_runs.h"
#include "faults/fault_support.h"
#include "support/installation.h"

namespace kelvador::testing {
namespace {

constexpr int kBigRows = 30000;  // about 90 MB
constexpr int kDiskMegabytes = 32;
const std::string kOldContent(600, 'o');
const char kTarget[] = "../../disk/out.txt";
const char kWriteFailed[] = "Ausgabedatei konnte nicht geschrieben werden \n";

struct Background {
  pid_t pid = -1;
  std::string log;
};

class TwoRuns : public ::testing::Test {
 protected:
  // Fills the database; out.txt holds kOldContent in a folder that is, with
  // `small_disk`, a 32 MiB tmpfs. Where none can be mounted, the runs meant
  // to fail get a file-size limit of 32 MiB instead.
  void Prepare(bool small_disk) {
    PrepareAppendRuns(installation_, kBigRows);
    folder_ = installation_.root() + "/disk";
    if (small_disk) {
      disk_ = std::make_unique<SmallDisk>(folder_, kDiskMegabytes);
      if (!disk_->mounted()) {
        if (InContinuousIntegration()) FAIL() << "no tmpfs: " << disk_->reason();
        failing_limit_ = static_cast<long long>(kDiskMegabytes) << 20;
      }
    }
    WriteWholeFile(Target(), kOldContent);
  }

  std::string Target() const { return folder_ + "/out.txt"; }

  // Starts kelvador with `arguments`; `meant_to_fail` runs get the limit.
  Background Start(const std::vector<std::string>& arguments, const std::string& name,
                   bool meant_to_fail = false) {
    Background run;
    run.log = installation_.root() + "/" + name + ".log";
    run.pid = StartKelvador(installation_, arguments, run.log, meant_to_fail ? failing_limit_ : -1);
    return run;
  }

  // Stops `run` once `ready` holds. False (and nothing stopped) when it
  // ended first.
  bool StopWhen(const Background& run, const std::function<bool()>& ready) {
    const bool seen = WaitUntil([&] { return ready() || HasEnded(run.pid); });
    if (!seen || HasEnded(run.pid)) return false;
    return ::kill(run.pid, SIGSTOP) == 0;
  }

  bool HasGrownBy(long long bytes) const {
    return FileSize(Target()) > static_cast<long long>(kOldContent.size()) + bytes;
  }

  // Waits until `run` says it waits for another run, or ends.
  void WaitForWaitingOrEnd(const Background& run) {
    WaitUntil([&] {
      return HasEnded(run.pid) || Occurrences(ReadWholeFile(run.log), WaitingMessage(kTarget)) > 0;
    });
  }

  Installation installation_;
  std::string folder_;
  std::unique_ptr<SmallDisk> disk_;
  long long failing_limit_ = -1;
};

// Run A appends more than the disk holds and is stopped once it writes; run B
// appends five records meanwhile. B must wait for A, A must cut back only its
// own records, and B's records must be in the file.
TEST_F(TwoRuns, AFailingAppendNeverErasesTheRecordsOfAnotherRun) {
  Prepare(/*small_disk=*/true);
  const Background a = Start({"BIG", "TA", kTarget, "0"}, "a", /*meant_to_fail=*/true);
  ASSERT_TRUE(StopWhen(a, [&] { return HasGrownBy(0); })) << ReadWholeFile(a.log);
  const Background b = Start({"SMALL", "TB", kTarget, "0"}, "b");
  WaitForWaitingOrEnd(b);
  ::kill(a.pid, SIGCONT);
  EXPECT_EQ(WaitForExit(a.pid), 0);
  EXPECT_EQ(WaitForExit(b.pid), 0);
  EXPECT_EQ(ReadWholeFile(a.log),
            std::string(kWriteFailed) + "0 Saetze kopiert in Datei " + kTarget + " \n" +
                "kelvador: the download file was not written: cannot write " + kTarget +
                ": No space left on device\n");
  EXPECT_EQ(ReadWholeFile(b.log),
            WaitingMessage(kTarget) + "5 Saetze kopiert in Datei " + kTarget + " \n");
  const std::string content = ReadWholeFile(Target());
  EXPECT_TRUE(content == kOldContent + kSmallRecords) << "size now " << content.size();
}

// Both runs append more than the disk holds; B opens the file while A is
// stopped in the middle of its append, and is stopped in turn. Both fail and
// the file must have its old content, without a byte of either run.
TEST_F(TwoRuns, TwoFailingAppendsLeaveTheOldContent) {
  Prepare(/*small_disk=*/true);
  const Background a = Start({"BIG", "TA", kTarget, "0"}, "a", /*meant_to_fail=*/true);
  ASSERT_TRUE(StopWhen(a, [&] { return HasGrownBy(1 << 20); })) << ReadWholeFile(a.log);
  const Background b = Start({"BIG", "TB", kTarget, "0"}, "b", /*meant_to_fail=*/true);
  const bool b_stopped = StopWhen(b, [&] { return HoldsOpen(b.pid, Target()); });
  ::kill(a.pid, SIGCONT);
  EXPECT_EQ(WaitForExit(a.pid), 0);
  if (b_stopped) ::kill(b.pid, SIGCONT);
  EXPECT_EQ(WaitForExit(b.pid), 0);
  for (const Background* run : {&a, &b}) {
    EXPECT_EQ(Occurrences(ReadWholeFile(run->log),
                          std::string(kWriteFailed) + "0 Saetze kopiert in Datei "),
              1)
        << ReadWholeFile(run->log);
  }
  const std::string content = ReadWholeFile(Target());
  EXPECT_TRUE(content == kOldContent) << "size now " << content.size();
}

// Run R replaces the file and is stopped while it writes its temporary file;
// run B appends meanwhile. B's records must follow R's new content, not go
// into the old file that R's rename takes away.
TEST_F(TwoRuns, AnAppendWaitsForAReplaceAndGoesIntoTheNewFile) {
  Prepare(/*small_disk=*/false);
  const Background r = Start({"BIG", "TA", kTarget, "1"}, "r");
  const std::string prefix = TempFilePrefix("out.txt");
  ASSERT_TRUE(StopWhen(r, [&] {
    const std::vector<std::string> temps = EntriesStartingWith(folder_, prefix);
    return !temps.empty() && FileSize(folder_ + "/" + temps[0]) > (1 << 20);
  })) << ReadWholeFile(r.log);
  const Background b = Start({"SMALL", "TB", kTarget, "0"}, "b");
  WaitForWaitingOrEnd(b);
  ::kill(r.pid, SIGCONT);
  EXPECT_EQ(WaitForExit(r.pid), 0);
  EXPECT_EQ(WaitForExit(b.pid), 0);
  EXPECT_EQ(ReadWholeFile(r.log),
            std::to_string(kBigRows) + " Saetze kopiert in Datei " + kTarget + " \n");
  EXPECT_EQ(ReadWholeFile(b.log),
            WaitingMessage(kTarget) + "5 Saetze kopiert in Datei " + kTarget + " \n");
  const std::string content = ReadWholeFile(Target());
  const std::size_t big = kBigRows * kBigRecordLength;
  ASSERT_EQ(content.size(), big + std::string(kSmallRecords).size());
  EXPECT_EQ(CheckBigRecords(content.substr(0, big), 0), "");
  EXPECT_EQ(content.substr(big), kSmallRecords);
}

// Two large appends at once: the second waits, and the file holds the old
// content followed by whole records only, all of both runs.
TEST_F(TwoRuns, TwoAppendsNeverMixInsideARecord) {
  Prepare(/*small_disk=*/false);
  const Background a = Start({"BIG", "TA", kTarget, "0"}, "a");
  ASSERT_TRUE(StopWhen(a, [&] { return HasGrownBy(1 << 20); })) << ReadWholeFile(a.log);
  const Background b = Start({"BIG", "TB", kTarget, "0"}, "b");
  WaitForWaitingOrEnd(b);
  ::kill(a.pid, SIGCONT);
  EXPECT_EQ(WaitForExit(a.pid), 0);
  EXPECT_EQ(WaitForExit(b.pid), 0);
  const std::string done = std::to_string(kBigRows) + " Saetze kopiert in Datei " + kTarget + " \n";
  EXPECT_EQ(ReadWholeFile(a.log), done);
  EXPECT_EQ(ReadWholeFile(b.log), WaitingMessage(kTarget) + done);
  const std::string content = ReadWholeFile(Target());
  ASSERT_EQ(content.size(), kOldContent.size() + 2 * kBigRows * kBigRecordLength);
  EXPECT_EQ(content.substr(0, kOldContent.size()), kOldContent);
  EXPECT_EQ(CheckBigRecords(content, kOldContent.size()), "");
  EXPECT_EQ(content.substr(kOldContent.size(), 4), "TA  ");
  EXPECT_EQ(content.substr(content.size() - kBigRecordLength, 4), "TB  ");
}

}  // namespace
}  // namespace kelvador::testing
