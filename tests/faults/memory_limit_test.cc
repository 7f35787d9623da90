// A run under an address-space limit far below what its records take: the
// budget follows the limit, and where an allocation fails anyway (the budget
// set above the limit), the records held are spilled and the run goes on.
// Either way the download file has the bytes of a run with enough memory.
// Built only without sanitizers, which cannot start under such a limit.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "faults/fault_support.h"
#include "support/installation.h"
#include "support/routes.h"

namespace kelvador::testing {
namespace {

constexpr int kRows = 1000000;
constexpr long long kKiB = 1024;
// One million records of 120 bytes in no particular order, some repeated.
std::string Definition() {
  return "[S]\nSQL001=WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < " +
         std::to_string(kRows) +
         ")\nSQL002=SELECT printf('%08d', (I * 7919) % 999983) FROM N\n"
         "FELD01=X\nFTYP01=CHAR\nFLEN01=120\n";
}

struct Case {
  std::string name;
  long long address_space;  // bytes
  std::map<std::string, std::string> environment;
  bool written;  // false: the run reports that it could not write the file
};

TEST(MemoryLimit, ARunUnderAnAddressSpaceLimitGivesTheSameBytesOrSaysItFailed) {
  Installation installation;
  MakeRoute("sqlite")->Prepare(installation, "CREATE TABLE T (X TEXT);");
  WriteWholeFile(installation.InWork("KELVADOR.TEST.INI"), Definition());

  // Append mode spares the flush to disk that a replace makes.
  const ProcessResult reference = installation.RunKelvador({"S", "T1", "reference.txt", "0"});
  ASSERT_EQ(reference.out, std::to_string(kRows) + " Saetze kopiert in Datei reference.txt \n");
  const std::string expected = ReadWholeFile(installation.InWork("reference.txt"));
  ASSERT_EQ(expected.size(), 120u * kRows);

  const std::map<std::string, std::string> above_the_limit = {
      {"KELVADOR_MEMORY_BUDGET_MB", "1024"}};
  // The records take 114 MiB; the program and its libraries about 25 MiB of
  // address space before the first record, and a chunk of records 13 MiB at
  // a budget of 1 GiB.
  const std::vector<Case> cases = {
      {"budget from the limit", 140000 * kKiB, {}, true},
      {"budget set above the limit", 140000 * kKiB, above_the_limit, true},
      {"room for two chunks", 60000 * kKiB, above_the_limit, true},
      {"room for no chunk", 28000 * kKiB, above_the_limit, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(installation.InWork("out.txt"));
    const ProcessResult result = RunProgram("/usr/bin/prlimit",
                                            {"--as=" + std::to_string(c.address_space), "--",
                                             BuiltProgram("kelvador"), "S", "T1", "out.txt", "0"},
                                            installation.work(), "", c.environment);
    EXPECT_EQ(result.exit_status, 0) << result.err;
    if (c.written) {
      EXPECT_EQ(result.out, std::to_string(kRows) + " Saetze kopiert in Datei out.txt \n");
      EXPECT_TRUE(ReadWholeFile(installation.InWork("out.txt")) == expected);
    } else {
      EXPECT_EQ(
          result.out,
          "Ausgabedatei konnte nicht geschrieben werden \n0 Saetze kopiert in Datei out.txt \n");
    }
    EXPECT_EQ(EntriesStartingWith(installation.work(), TempFilePrefix("out.txt")),
              std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace kelvador::testing
