// Settings and definition files that never end: a FIFO nobody writes to, the
// devices /dev/zero and /dev/urandom, and a file larger than 64 MiB. Each is
// refused before it is read, with the outcome of a missing file: the settings
// stay empty (the connect fails) or the definition gives status 3. A deadline
// guards every run, so a run that waits or reads without end fails the test
// instead of hanging it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "support/installation.h"
#include "support/routes.h"

namespace kelvador::testing {
namespace {

const char kScript[] = "CREATE TABLE T (X TEXT); INSERT INTO T VALUES ('a');";
const char kDefinition[] = "[S]\nSQL001=SELECT X FROM T\nFELD01=X\nFTYP01=CHAR\nFLEN01=2\n";
constexpr int kDeadlineSeconds = 30;
constexpr int kKilledByDeadline = 128 + 9;

enum class Input { kSettings, kDefinition };

struct Case {
  std::string name;
  Input input;
  std::function<void(const std::string& path)> replace;  // puts the endless input at path
};

void PrintTo(const Case& endless, std::ostream* out) { *out << endless.name; }

std::string PathOf(const Installation& installation, Input input) {
  return input == Input::kSettings ? installation.settings_file()
                                   : installation.InWork("KELVADOR.TEST.INI");
}

void MakeFifo(const std::string& path) {
  std::filesystem::remove(path);
  ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0) << path;
}

void LinkTo(const std::string& device, const std::string& path) {
  std::filesystem::remove(path);
  std::filesystem::create_symlink(device, path);
}

// A sparse file one byte over 64 MiB, its start still a valid file.
void Oversize(const std::string& path) {
  std::filesystem::resize_file(path, std::uintmax_t{64} * 1024 * 1024 + 1);
}

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"SettingsFileIsAFifo", Input::kSettings, MakeFifo},
      {"SettingsFileIsDevZero", Input::kSettings,
       [](const std::string& path) { LinkTo("/dev/zero", path); }},
      {"SettingsFileIsDevUrandom", Input::kSettings,
       [](const std::string& path) { LinkTo("/dev/urandom", path); }},
      {"SettingsFileOver64MiB", Input::kSettings, Oversize},
      {"DefinitionFileIsAFifo", Input::kDefinition, MakeFifo},
      {"DefinitionFileIsDevZero", Input::kDefinition,
       [](const std::string& path) { LinkTo("/dev/zero", path); }},
      {"DefinitionFileIsDevUrandom", Input::kDefinition,
       [](const std::string& path) { LinkTo("/dev/urandom", path); }},
      {"DefinitionFileOver64MiB", Input::kDefinition, Oversize},
  };
  return cases;
}

class EndlessInput : public ::testing::TestWithParam<Case> {};

TEST_P(EndlessInput, IsRefusedLikeAMissingFile) {
  const Case& endless = GetParam();
  Installation installation;
  MakeRoute("sqlite")->Prepare(installation, kScript);
  WriteWholeFile(installation.InWork("KELVADOR.TEST.INI"), kDefinition);
  endless.replace(PathOf(installation, endless.input));

  std::vector<std::string> arguments{"--signal=KILL", std::to_string(kDeadlineSeconds)};
  arguments.push_back(BuiltProgram("kelvador"));
  arguments.insert(arguments.end(), {"S", "T1", "out.txt", "1"});
  const ProcessResult result = RunProgram("/usr/bin/timeout", arguments, installation.work());
  ASSERT_NE(result.exit_status, kKilledByDeadline) << "the run was still going after the deadline";
  const std::string file = endless.input == Input::kSettings
                               ? "cannot read the settings file ../../Files/Vantorium.Ini ("
                               : "cannot read the definition file ./KELVADOR.TEST.INI: ";
  const std::string reason = std::string(GetParam().name).find("Over64MiB") != std::string::npos
                                 ? "larger than 64 MiB\n"
                                 : "not a regular file\n";
  EXPECT_EQ(result.err.rfind("kelvador: " + file, 0), 0u) << result.err;
  EXPECT_NE(result.err.find(reason), std::string::npos) << result.err;
  if (endless.input == Input::kSettings) {
    // Empty settings: no database name, so the connect fails.
    EXPECT_EQ(result.exit_status, 0) << result.out;
    EXPECT_EQ(result.out.rfind("dbConnect_Status: -", 0), 0u) << result.out;
  } else {
    EXPECT_EQ(result.exit_status, 3) << result.out;
    EXPECT_EQ(result.out, "");
  }
  EXPECT_FALSE(FileExists(installation.InWork("out.txt")));
}

INSTANTIATE_TEST_SUITE_P(Faults, EndlessInput, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace kelvador::testing
