// kelvador-settings as an administrator uses it, and kelvador reading what it
// wrote. The password given to the companion must never show in any output.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kelvador/version.h"
#include "support/installation.h"

namespace kelvador::testing {
namespace {

namespace fs = std::filesystem;

// Every test that handles the password searches the outputs for this exact text, so no other
// expected setting or message may contain it.
constexpr char kPassword[] = "tiger-Secret";

// input is passed on as the tool's standard input; the working folder is the installation root.
ProcessResult RunSettings(const Installation& installation, const std::vector<std::string>& words,
                          const std::string& input = {}) {
  return RunProgram(BuiltProgram("kelvador-settings"), words, installation.root(), input);
}

// Both streams are checked one by one, so a failure names the stream that showed the password.
void ExpectNoPassword(const ProcessResult& result, const std::string& what) {
  EXPECT_EQ(result.out.find(kPassword), std::string::npos) << what << ": " << result.out;
  EXPECT_EQ(result.err.find(kPassword), std::string::npos) << what << ": " << result.err;
}

// True for "dbConnect_Status: -N\n" with N a decimal number.
bool IsFailedConnect(const std::string& text) {
  const std::string prefix = "dbConnect_Status: -";
  // rfind with position 0 tests for the prefix at the start; the size bound asks for at least one
  // digit plus the line end, so "dbConnect_Status: -\n" is rejected.
  if (text.rfind(prefix, 0) != 0 || text.size() < prefix.size() + 2 || text.back() != '\n') {
    return false;
  }
  // The digits run between the prefix and the final newline, e.g. "12154" from "dbConnect_Status:
  // -12154\n".
  const std::string digits = text.substr(prefix.size(), text.size() - prefix.size() - 1);
  return digits.find_first_not_of("0123456789") == std::string::npos;
}

fs::perms Permissions(const std::string& path) {
  // Masking with perms::all drops the set-id and sticky bits, so only the read, write and execute
  // bits are compared.
  return fs::status(path).permissions() & fs::perms::all;
}

// The order of these calls fixes the entry numbers 1 to 4 that the listings expect.
void SetAll(Installation& installation) {
  installation.SetSetting("NET8", "nowhere");
  installation.SetSetting("LOGIN", "scott");
  installation.SetSetting("PASS", kPassword);
  installation.SetSetting("DB_SYSTEM", "ORA");
}

TEST(SettingsTool, SetListAndEncryptAgree) {
  Installation installation;
  SetAll(installation);
  const std::string file = installation.settings_file();
  // A new settings file is readable and writable by its owner only (0600).
  EXPECT_EQ(Permissions(file), fs::perms::owner_read | fs::perms::owner_write);

  const ProcessResult list = RunSettings(installation, {"list", file});
  EXPECT_EQ(list.exit_status, 0) << list.err;
  EXPECT_EQ(list.out,
            "1\tSYSTEM\tNET8\tnowhere\n"
            "2\tSYSTEM\tLOGIN\tscott\n"
            "3\tSYSTEM\tPASS\t********\n"
            "4\tSYSTEM\tDB_SYSTEM\tORA\n");
  ExpectNoPassword(list, "list");

  const ProcessResult encrypt = RunSettings(installation, {"encrypt", "nowhere"});
  EXPECT_EQ(encrypt.exit_status, 0) << encrypt.err;
  // The first "\n;SYSTEM;" is the second section header, so the substring is the first section,
  // whose NET8 value must equal the encrypt output without its newline.
  const std::string content = ReadWholeFile(file);
  EXPECT_EQ(content.substr(0, content.find("\n;SYSTEM;")),
            ";SYSTEM;\n1;NET8;" + encrypt.out.substr(0, encrypt.out.size() - 1));
  EXPECT_EQ(encrypt.out, "7A7A7BB4DF7CE07C\n");  // "nowhere", zero-filled to one block

  // The value from standard input loses its line end, also a Windows one.
  const ProcessResult set =
      RunSettings(installation, {"set", file, "PASS"}, std::string(kPassword) + "\r\n");
  EXPECT_EQ(set.exit_status, 0) << set.err;
  ExpectNoPassword(set, "set");
  // Setting PASS to the same value must keep it as entry 3 in place, so the listing stays
  // identical.
  EXPECT_EQ(RunSettings(installation, {"list", file}).out, list.out);
}

TEST(SettingsTool, ReplacingKeepsOtherLinesLineEndsAndPermissions) {
  Installation installation;
  const std::string file = installation.settings_file();
  installation.SetSetting("NET8", "nowhere");
  installation.SetSetting("PASS", kPassword);
  // The same file as a Windows editor would have saved it.
  std::string crlf;
  // Every "\n" becomes "\r\n", as the file would look after being saved on Windows.
  for (char c : ReadWholeFile(file)) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  WriteWholeFile(file, crlf);
  // A mode other than the tool's own 0600 shows whether a replacement keeps the file's
  // permissions.
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  const ProcessResult set = RunSettings(installation, {"set", file, "NET8", "elsewhere"});
  ASSERT_EQ(set.exit_status, 0) << set.err;
  const std::string hex = RunSettings(installation, {"encrypt", "elsewhere"}).out;
  // Only NET8's value may change: the rest of the file, from the CRLF before the second section
  // on, must stay byte for byte as it was.
  EXPECT_EQ(ReadWholeFile(file), ";SYSTEM;\r\n1;NET8;" + hex.substr(0, hex.size() - 1) +
                                     crlf.substr(crlf.find("\r\n;SYSTEM;")));
  EXPECT_EQ(Permissions(file),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  installation.SetSetting("LOGIN", "scott");
  // A new key is appended as the next number, with CRLF line ends like the rest of the file.
  EXPECT_NE(ReadWholeFile(file).find("\r\n;SYSTEM;\r\n3;LOGIN;"), std::string::npos);
  EXPECT_EQ(RunSettings(installation, {"list", file}).out,
            "1\tSYSTEM\tNET8\telsewhere\n2\tSYSTEM\tPASS\t********\n3\tSYSTEM\tLOGIN\tscott\n");
  // No temporary file is left beside the settings.
  int entries = 0;
  // Vantorium.Ini must be the only entry in the folder, so any temporary file left by the
  // replacement fails the test.
  for (const auto& entry : fs::directory_iterator(installation.files())) {
    ++entries;
    EXPECT_EQ(entry.path().filename(), "Vantorium.Ini");
  }
  EXPECT_EQ(entries, 1);
}

TEST(SettingsTool, ErrorsGoToStandardErrorWithANonZeroStatus) {
  Installation installation;
  const std::string missing = installation.files() + "/Missing.Ini";
  struct Case {
    std::vector<std::string> words;
    int exit_status;
  };
  // Status 2 covers usage errors (no command, an unknown one, missing words); status 1 covers
  // failures on the file itself: a missing file to list, a folder that does not exist, a key
  // containing ';'.
  const Case cases[] = {
      {{}, 2},
      {{"frobnicate"}, 2},
      {{"set", missing}, 2},
      {{"list"}, 2},
      {{"list", missing}, 1},
      {{"set", installation.root() + "/no/such/folder/V.Ini", "PASS", kPassword}, 1},
      {{"set", missing, "A;B", "v"}, 1},
  };
  for (const auto& c : cases) {
    const ProcessResult result = RunSettings(installation, c.words);
    const std::string label = ::testing::PrintToString(c.words);
    EXPECT_EQ(result.exit_status, c.exit_status) << label;
    EXPECT_EQ(result.out, "") << label;
    EXPECT_NE(result.err, "") << label;
    ExpectNoPassword(result, label);
  }
  // None of the failing commands may create the missing file, not even set with a bad key.
  EXPECT_FALSE(FileExists(missing));

  const ProcessResult help = RunSettings(installation, {"--help"});
  EXPECT_EQ(help.exit_status, 0);
  EXPECT_EQ(help.out.rfind("Usage: kelvador-settings", 0), 0u) << help.out;

  const ProcessResult version = RunSettings(installation, {"--version"});
  EXPECT_EQ(version.exit_status, 0);
  EXPECT_EQ(version.out, std::string("kelvador-settings ") + KELVADOR_VERSION + "\n");
}

TEST(SettingsTool, RefusesAFileThatIsNoRegularFileWithoutWaiting) {
  Installation installation;
  const std::string fifo = installation.files() + "/Fifo.Ini";
  // The FIFO has no writer, so a tool that opened it for reading would block.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::vector<std::vector<std::string>> cases = {
      {"list", fifo}, {"set", fifo, "NET8", "nowhere"}, {"list", "/dev/zero"}};
  for (const auto& words : cases) {
    // A deadline, so that a tool waiting for a writer fails the test.
    std::vector<std::string> arguments{"--signal=KILL", "30", BuiltProgram("kelvador-settings")};
    arguments.insert(arguments.end(), words.begin(), words.end());
    const ProcessResult result = RunProgram("/usr/bin/timeout", arguments, installation.root());
    const std::string label = ::testing::PrintToString(words);
    EXPECT_EQ(result.exit_status, 1) << label << result.err;
    EXPECT_NE(result.err.find("not a regular file"), std::string::npos) << label << result.err;
  }
  // The FIFO must still be there, not replaced by a regular file from set.
  EXPECT_TRUE(fs::is_fifo(fifo));
}

TEST(SettingsThroughKelvador, ConnectsWithTheSettingsWritten) {
  Installation installation;
  SetAll(installation);
  const ProcessResult run = installation.RunKelvador({"A", "B", "out.txt", "1"});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  // NET8 "nowhere" cannot be reached, so only a failed connect with some status is expected, not a
  // particular code.
  EXPECT_TRUE(IsFailedConnect(run.out)) << run.out;
  ExpectNoPassword(run, "kelvador");
}

TEST(SettingsThroughKelvador, NamesAnInvalidValueBeforeConnecting) {
  Installation installation;
  SetAll(installation);
  // LOGIN's value with one digit that is no hexadecimal digit.
  std::string content = ReadWholeFile(installation.settings_file());
  const std::size_t login = content.find("2;LOGIN;");
  ASSERT_NE(login, std::string::npos);
  // "2;LOGIN;" is 8 characters long, so login + 8 is the first character of the stored value; 'X'
  // is no hexadecimal digit.
  content[login + 8] = 'X';
  WriteWholeFile(installation.settings_file(), content);

  const ProcessResult run = installation.RunKelvador({"A", "B", "out.txt", "1"});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  const std::string message = "Ungueltiger Wert fuer LOGIN in Einstellungsdatei\n";
  // The message comes first on standard output; the run still exits with 0 and goes on to report a
  // failed connect.
  EXPECT_EQ(run.out.substr(0, message.size()), message) << run.out;
  EXPECT_TRUE(IsFailedConnect(run.out.substr(message.size()))) << run.out;
  ExpectNoPassword(run, "kelvador");
}

}  // namespace
}  // namespace kelvador::testing
