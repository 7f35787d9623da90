// Settings and definition files that are missing, unreadable or folders, and
// download files that cannot be written: every run ends with its documented
// message and status, never with a crash or a sanitizer report. Permission
// bits mean nothing to root, so those cases run as the user nobody.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "faults/fault_support.h"
#include "support/installation.h"
#include "support/routes.h"

namespace kelvador::testing {
namespace {

// The two rows give the section's single query something to copy, so a run that gets past its
// settings and definition has records to write.
const char kScript[] = "CREATE TABLE T (X TEXT); INSERT INTO T VALUES ('b'), ('a');";
// Section S has one query and one CHAR field of width 2; the tests pass "S" as the section, so
// every case reads this definition unless its spoil step replaces or damages the file.
const char kDefinition[] = "[S]\nSQL001=SELECT X FROM T\nFELD01=X\nFTYP01=CHAR\nFLEN01=2\n";
// Stands for "dbConnect_Status: -N\n", after any notes on invalid settings values.
const char kConnectFailed[] = "<connect failed>";
// Start of the expected standard output when the download file cannot be opened; each target case
// appends its target name and " \n", so an empty name ends in just " \n".
const char kNotOpened[] = "Ausgabedatei konnte nicht geoeffnet \n0 Saetze kopiert in Datei ";

// One fault per row. Unset fields mean the target out.txt, a run as the current user, exit status
// 0, and empty standard output.
struct Case {
  std::string name;
  // Runs after the database, the definition and any hand-over to the unprivileged user, so
  // anything it creates belongs to the user running the test, and its chmod calls act on files the
  // unprivileged user already owns.
  std::function<void(const Installation&)> spoil;  // the fault, after a working setup
  std::string target = "out.txt";
  bool unprivileged = false;
  // The definition faults expect 3; the settings and target faults expect 0.
  int exit_status = 0;
  // Compared byte for byte, except that the kConnectFailed marker switches the check to
  // IsConnectFailure, because the status number is not fixed.
  std::string out;  // the whole standard output, or kConnectFailed
};

// Test names carry the case; the parameter prints as its name too.
void PrintTo(const Case& fault, std::ostream* out) { *out << fault.name; }

// Mode 0 clears the owner's bits too, so even the owning unprivileged user cannot read the file;
// the chmod result is not checked.
void MakeUnreadable(const std::string& path) { ::chmod(path.c_str(), 0); }

std::string Definition(const Installation& installation) {
  return installation.InWork("KELVADOR.TEST.INI");
}

// Whether `out` is what a run prints when its connect fails: notes on invalid
// settings values, then the connect status, a negative number.
bool IsConnectFailure(std::string out) {
  // Strips leading note lines one at a time; e.g. "Ungueltiger Wert fuer A\ndbConnect_Status:
  // -12\n" is left as "dbConnect_Status: -12\n".
  const std::string note = "Ungueltiger Wert fuer ";
  while (out.compare(0, note.size(), note) == 0) out.erase(0, out.find('\n') + 1);
  const std::string status = "dbConnect_Status: -";
  // Requires at least one character after the minus sign plus the final newline, so
  // "dbConnect_Status: -\n" is rejected.
  if (out.compare(0, status.size(), status) != 0 || out.size() < status.size() + 2) return false;
  // Takes everything after the minus sign except the last character; in the example this is "12",
  // which must be all decimal digits.
  const std::string digits = out.substr(status.size(), out.size() - status.size() - 1);
  return out.back() == '\n' && digits.find_first_not_of("0123456789") == std::string::npos;
}

// Built once and kept static, because ValuesIn reads the cases while the suite is registered.
const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"SettingsFileMissing",
       [](const Installation& i) { std::filesystem::remove(i.settings_file()); }, "out.txt", false,
       0, kConnectFailed},
      {"SettingsFileUnreadable", [](const Installation& i) { MakeUnreadable(i.settings_file()); },
       "out.txt", true, 0, kConnectFailed},
      {"SettingsFileIsAFolder",
       [](const Installation& i) {
         // The settings file is removed first so that the folder can be created at the same path.
         std::filesystem::remove(i.settings_file());
         std::filesystem::create_directory(i.settings_file());
       },
       "out.txt", false, 0, kConnectFailed},
      {"SettingsFileIsBinaryNoise",
       [](const Installation& i) {
         // The length is passed explicitly so the string keeps the bytes after the embedded \x00
         // instead of stopping there.
         WriteWholeFile(i.settings_file(), std::string("\x00\xff;\n\x01;;\n;;;\r\n\xfe", 14));
       },
       "out.txt", false, 0, kConnectFailed},
      {"DefinitionFileMissing",
       [](const Installation& i) { std::filesystem::remove(Definition(i)); }, "out.txt", false, 3,
       ""},
      {"DefinitionFileUnreadable", [](const Installation& i) { MakeUnreadable(Definition(i)); },
       "out.txt", true, 3, ""},
      {"DefinitionFileIsAFolder",
       [](const Installation& i) {
         std::filesystem::remove(Definition(i));
         std::filesystem::create_directory(Definition(i));
       },
       "out.txt", false, 3, ""},
      {"DefinitionFileIsBinaryNoise",
       [](const Installation& i) {
         // The explicit length keeps the bytes after the embedded \x00, as in the settings noise
         // case.
         WriteWholeFile(Definition(i), std::string("[S\x00]\n\xff=\x01\nSQL001\n[[\n=", 20));
       },
       "out.txt", false, 3, ""},
      {"TargetMissingInAReadOnlyFolder",
       [](const Installation& i) {
         // The folder takes no new file. (An existing file there that this
         // user may write is written in place: replace_keeps_test.)
         std::filesystem::create_directories(i.InWork("ro"));
         ::chmod(i.InWork("ro").c_str(), 0555);
       },
       "ro/out.txt", true, 0, std::string(kNotOpened) + "ro/out.txt \n"},
      {"TargetFileReadOnly",
       [](const Installation& i) {
         // Filled with "old" before the chmod, so the check at the end of the test can show that
         // the refused run left the file untouched.
         WriteWholeFile(i.InWork("out.txt"), "old");
         ::chmod(i.InWork("out.txt").c_str(), 0444);
       },
       "out.txt", true, 0, std::string(kNotOpened) + "out.txt \n"},
      {"TargetInAMissingFolder", [](const Installation&) {}, "none/out.txt", false, 0,
       std::string(kNotOpened) + "none/out.txt \n"},
      {"TargetIsAFolder",
       [](const Installation& i) { std::filesystem::create_directory(i.InWork("out.txt")); },
       "out.txt", false, 0, std::string(kNotOpened) + "out.txt \n"},
      {"TargetNameEmpty", [](const Installation&) {}, "", false, 0,
       std::string(kNotOpened) + " \n"},
  };
  return cases;
}

// What each fault says on standard error: the path concerned and why.
std::string ExpectedDiagnostic(const std::string& name) {
  // Each text is searched for as a substring of standard error, so some entries are only a
  // fragment of the message. The unreadable and folder settings entries hold just the end of the
  // working-folder path and the reason.
  const std::map<std::string, std::string> diagnostics = {
      {"SettingsFileMissing",
       "cannot read the settings file ../../Files/Vantorium.Ini (from the working folder "},
      {"SettingsFileUnreadable", "/work/app): Permission denied\n"},
      {"SettingsFileIsAFolder", "/work/app): Is a directory\n"},
      {"SettingsFileIsBinaryNoise", "kelvador: NET8 in ../../Files/Vantorium.Ini is empty\n"},
      {"DefinitionFileMissing",
       "kelvador: cannot read the definition file ./KELVADOR.TEST.INI: No such file or "
       "directory\n"},
      {"DefinitionFileUnreadable",
       "kelvador: cannot read the definition file ./KELVADOR.TEST.INI: Permission denied\n"},
      {"DefinitionFileIsAFolder",
       "kelvador: cannot read the definition file ./KELVADOR.TEST.INI: Is a directory\n"},
      {"DefinitionFileIsBinaryNoise",
       "kelvador: the definition file ./KELVADOR.TEST.INI looks like UTF-16 text"},
      {"TargetMissingInAReadOnlyFolder",
       "kelvador: the download file was not written: cannot open ro/out.txt: Permission denied\n"},
      {"TargetFileReadOnly",
       "kelvador: the download file was not written: cannot open out.txt: Permission denied\n"},
      {"TargetInAMissingFolder",
       "kelvador: the download file was not written: cannot open none/out.txt: No such file or "
       "directory\n"},
      {"TargetIsAFolder",
       "kelvador: the download file was not written: cannot open out.txt: Is a directory\n"},
      {"TargetNameEmpty",
       "kelvador: the download file was not written: the target file name is "
       "empty\n"},
  };
  const auto found = diagnostics.find(name);
  // A name not in the map gives "", which the test takes to mean standard error must be empty.
  return found == diagnostics.end() ? "" : found->second;
}

class BadFiles : public ::testing::TestWithParam<Case> {};

// Setup order matters: database, then definition, then the hand-over, then the fault. This way the
// fault is applied last and acts on a working installation.
TEST_P(BadFiles, EndWithTheirMessageAndNoCrash) {
  const Case& fault = GetParam();
  Installation installation;
  MakeRoute("sqlite")->Prepare(installation, kScript);
  WriteWholeFile(Definition(installation), kDefinition);
  if (fault.unprivileged) GiveToUnprivilegedUser(installation);
  fault.spoil(installation);

  // Section S, terminal T1, the case's target and "1", the replace flag that the disk-full tests
  // also use.
  const std::vector<std::string> arguments{"S", "T1", fault.target, "1"};
  const ProcessResult result = fault.unprivileged ? RunKelvadorUnprivileged(installation, arguments)
                                                  : installation.RunKelvador(arguments);
  EXPECT_EQ(result.exit_status, fault.exit_status) << result.out << result.err;
  // The marker is recognised by its string value, not by where it is stored.
  if (fault.out == kConnectFailed) {
    EXPECT_TRUE(IsConnectFailure(result.out)) << "output: " << result.out;
  } else {
    EXPECT_EQ(result.out, fault.out);
  }
  const std::string diagnostic = ExpectedDiagnostic(fault.name);
  if (diagnostic.empty()) {
    EXPECT_EQ(result.err, "");
  } else {
    // The test passes when the expected text appears anywhere in standard error.
    EXPECT_NE(result.err.find(diagnostic), std::string::npos)
        << "expected: " << diagnostic << "\nstderr: " << result.err;
  }
  // Only for target cases where a regular file exists at the target. The read-only file pre-filled
  // with "old" must keep that content, and a file kelvador created where none existed would fail
  // this check. Folders are skipped: the IsAFolder case, and the empty name, which resolves to the
  // working folder itself.
  if (fault.name.rfind("Target", 0) == 0 && FileExists(installation.InWork(fault.target)) &&
      !std::filesystem::is_directory(installation.InWork(fault.target))) {
    EXPECT_EQ(ReadWholeFile(installation.InWork(fault.target)), "old");
  }
}

// The case name becomes the test name's suffix, e.g.
// Faults/BadFiles.EndWithTheirMessageAndNoCrash/TargetIsAFolder.
INSTANTIATE_TEST_SUITE_P(Faults, BadFiles, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace kelvador::testing
