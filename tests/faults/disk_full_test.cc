// The disk fills up, a file-size limit is reached or the reader of a pipe goes
// away while the download file is written. Each is a write failure: reported,
// the summary counts 0 records, the exit status stays 0, a replaced file keeps
// its old content and an appended one is cut back to its old length. kelvador
// starts with every signal at its default action, as from a shell, so a
// limit or a closed pipe would end it by SIGXFSZ or SIGPIPE if it let them.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "faults/fault_support.h"
#include "support/installation.h"
#include "support/routes.h"

namespace kelvador::testing {
namespace {

const char kScript[] = "CREATE TABLE T (X TEXT); INSERT INTO T VALUES ('b');";
const std::string kDefinition = kBigSection;
const char kWriteFailed[] = "Ausgabedatei konnte nicht geschrieben werden \n";
const std::string kOldContent(200 * 1024, 'o');  // leaves about 800 KB free on the tmpfs

enum class Limit { kSmallDisk, kFileSizeLimit };

struct Outcome {
  ProcessResult result;
  std::string content;  // of the target afterwards
  std::vector<std::string> temps;
};

// Runs BIG into a target that already holds kOldContent, in replace (1) or
// append (0) mode, on a 1 MB tmpfs or with every file limited to 1 MB.
Outcome RunIntoLimit(Limit limit, const std::string& flag) {
  Installation installation;
  MakeRoute("sqlite")->Prepare(installation, kScript);
  WriteWholeFile(installation.InWork("KELVADOR.TEST.INI"), kDefinition);
  const std::string folder = installation.root() + "/small";
  const std::string relative = "../../small/out.txt";
  Outcome outcome;
  if (limit == Limit::kSmallDisk) {
    SmallDisk disk(folder, 1);
    if (!disk.mounted()) {
      if (InContinuousIntegration()) ADD_FAILURE() << "no tmpfs: " << disk.reason();
      outcome.result.exit_status = -2;
      return outcome;
    }
    WriteWholeFile(folder + "/out.txt", kOldContent);
    outcome.result = installation.RunKelvador({"BIG", "T1", relative, flag});
    outcome.content = ReadWholeFile(folder + "/out.txt");
    outcome.temps = EntriesStartingWith(folder, TempFilePrefix("out.txt"));
    return outcome;
  }
  WriteWholeFile(folder + "/out.txt", kOldContent);
  outcome.result =
      RunProgram("/usr/bin/prlimit",
                 {"--fsize=1048576", "--", BuiltProgram("kelvador"), "BIG", "T1", relative, flag},
                 installation.work());
  outcome.content = ReadWholeFile(folder + "/out.txt");
  outcome.temps = EntriesStartingWith(folder, TempFilePrefix("out.txt"));
  return outcome;
}

TEST(DiskFull, AFullDiskOrAFileSizeLimitIsAWriteFailureAndTheTargetIsOldOrCutBack) {
  struct Case {
    const char* name;
    Limit limit;
    const char* flag;
    const char* reason;  // the system's text in the diagnostic
  };
  const Case cases[] = {
      {"full disk, replace", Limit::kSmallDisk, "1", "No space left on device"},
      {"full disk, append", Limit::kSmallDisk, "0", "No space left on device"},
      {"file-size limit, replace", Limit::kFileSizeLimit, "1", "File too large"},
      {"file-size limit, append", Limit::kFileSizeLimit, "0", "File too large"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = RunIntoLimit(c.limit, c.flag);
    if (outcome.result.exit_status == -2) continue;  // no tmpfs here (a failure under CI)
    EXPECT_EQ(outcome.result.exit_status, 0) << c.name << "\n" << outcome.result.err;
    EXPECT_EQ(outcome.result.out,
              std::string(kWriteFailed) + "0 Saetze kopiert in Datei ../../small/out.txt \n")
        << c.name;
    const std::string diagnostic =
        std::string("kelvador: the download file was not written: cannot write ../../small/out.txt: ") +
        c.reason + "\n";
    EXPECT_NE(outcome.result.err.find(diagnostic), std::string::npos)
        << c.name << "\n" << outcome.result.err;
    EXPECT_TRUE(outcome.content == kOldContent)
        << c.name << ": size now " << outcome.content.size();
    EXPECT_EQ(outcome.temps, std::vector<std::string>{}) << c.name;
  }
}

// /dev/full takes no byte; appending to it is a write failure on a file that
// is no regular file, so nothing can be cut back.
TEST(DiskFull, AppendingToDevFullReportsTheFailure) {
  Installation installation;
  MakeRoute("sqlite")->Prepare(installation, kScript);
  WriteWholeFile(installation.InWork("KELVADOR.TEST.INI"), kDefinition);
  const ProcessResult result = installation.RunKelvador({"BIG", "T1", "/dev/full", "0"});
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.out, std::string(kWriteFailed) + "0 Saetze kopiert in Datei /dev/full \n");
  EXPECT_NE(result.err.find("kelvador: the download file was not written: cannot write "
                            "/dev/full: No space left on device\n"),
            std::string::npos)
      << result.err;
}

// `kelvador BIG T1 /dev/stdout 1 | head -c 100`: the reader takes a little and
// goes away. The run ends as every write failure does, with exit status 0.
TEST(DiskFull, AReaderThatClosesThePipeEarlyIsAWriteFailure) {
  Installation installation;
  MakeRoute("sqlite")->Prepare(installation, kScript);
  WriteWholeFile(installation.InWork("KELVADOR.TEST.INI"), kDefinition);
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  const std::string program = BuiltProgram("kelvador");
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(out[0]);
    ::dup2(out[1], 1);
    ::close(out[1]);
    if (::chdir(installation.work().c_str()) != 0) ::_exit(126);
    RestoreDefaultSignals();
    ::execl(program.c_str(), program.c_str(), "BIG", "T1", "/dev/stdout", "1", nullptr);
    ::_exit(127);
  }
  ::close(out[1]);
  char some[100];
  std::size_t got = 0;
  while (got < sizeof some) {
    const ssize_t n = ::read(out[0], some + got, sizeof some - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(out[0]);
  EXPECT_EQ(got, sizeof some);
  EXPECT_EQ(WaitForExit(pid), 0) << "128 + 13 is SIGPIPE";
}

}  // namespace
}  // namespace kelvador::testing
