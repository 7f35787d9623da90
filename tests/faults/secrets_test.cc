// No output may show the password: every path of kelvador and kelvador-settings
// that prints runs with a recognisable password, and standard output and
// standard error are searched for it and for the connect text that holds it.
// kelvador-settings must also keep the settings file's permissions no wider.
// kelvador's memory holds no password once connected, and the process is
// never dumpable.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "faults/fault_support.h"
#include "support/installation.h"
#include "support/routes.h"

namespace kelvador::testing {
namespace {

const char kPassword[] = "Pw-SECRET-7351";
const char kLogin[] = "kelvador";
const char kScript[] =
    "CREATE TABLE NUMS (ID INTEGER, N INTEGER);"
    "INSERT INTO NUMS VALUES (1, 10), (2, -9223372036854775807 - 1);";
const char kDefinition[] =
    "[OK]\nSQL001=SELECT N FROM NUMS WHERE ID = 1 AND 'x' <> '$parm01'\n"
    "FELD01=N\nFTYP01=DEC\nFLEN01=4\n"
    "[FETCHERROR]\nSQL001=SELECT abs(N) FROM NUMS ORDER BY ID\nFELD01=N\nFTYP01=DEC\nFLEN01=4\n"
    "[OPENERROR]\nSQL001=SELECT NOPE FROM NOWHERE\nFELD01=N\nFTYP01=DEC\nFLEN01=4\n"
    // 800 kB of records: more than a pipe holds, so a run writing them into a
    // FIFO nobody reads waits there, connected and with every row fetched.
    "[MANY]\nSQL001=WITH RECURSIVE R(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM R WHERE I < "
    "100000)\n"
    "SQL002=SELECT I FROM R\nFELD01=I\nFTYP01=DEC\nFLEN01=8\n";

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// Fails the test when `text` shows the password or the connect text.
void ExpectNoSecret(const std::string& what, const ProcessResult& result) {
  const std::string connect_text = std::string(kLogin) + "/" + kPassword + "@";
  for (const auto& [stream, text] : {std::pair{"stdout", &result.out}, {"stderr", &result.err}}) {
    EXPECT_EQ(text->find(kPassword), std::string::npos) << what << " " << stream << ":\n" << *text;
    EXPECT_EQ(text->find(connect_text), std::string::npos) << what << " " << stream;
  }
}

struct KelvadorCase {
  std::string name;
  std::string service;  // NET8; empty: the SQLite database of the route
  std::string login = kLogin;
  std::vector<std::string> arguments;
};

TEST(Secrets, KelvadorNeverPrintsThePassword) {
  std::vector<KelvadorCase> cases = {
      {"usage", "", kLogin, {"OK", "T1"}},
      {"wrong flag", "", kLogin, {"OK", "T1", "out.txt", "2", "/D"}},
      {"too long a terminal name", "", kLogin, {"OK", std::string(40, 'T'), "out.txt", "1"}},
      {"trace of a good run", "", kLogin, {"OK", "T1", "out.txt", "1", "/D"}},
      {"open error", "", kLogin, {"OPENERROR", "T1", "out.txt", "1", "/D"}},
      {"fetch error", "", kLogin, {"FETCHERROR", "T1", "out.txt", "1", "/D"}},
      {"write error", "", kLogin, {"OK", "T1", "none/out.txt", "1", "/D"}},
      {"no statement", "", kLogin, {"NONE", "T1", "out.txt", "1", "/D"}},
      {"missing SQLite file", "sqlite:../../Files/none.db", kLogin, {"OK", "T1", "o", "1", "/D"}},
      {"PostgreSQL refusing",
       "postgresql://127.0.0.1:1/none",
       kLogin,
       {"OK", "T1", "o", "1", "/D"}},
      {"PostgreSQL bad URI", "postgres://[::1", kLogin, {"OK", "T1", "o", "1", "/D"}},
      {"ODBC data source unknown", "NOSUCHDSN", kLogin, {"OK", "T1", "o", "1", "/D"}},
      {"ODBC driver unknown",
       "odbc:Driver={No Such Driver};Server=x",
       kLogin,
       {"OK", "T1", "o", "1", "/D"}},
  };
  // The password inside the service text itself, where diagnostics name the service.
  cases.push_back({"password in an ODBC connection string",
                   std::string("odbc:Driver=None;PWD=") + kPassword,
                   kLogin,
                   {"OK", "T1", "o", "1"}});
  cases.push_back({"password in a libpq keyword list",
                   std::string("postgresql://h/d?password=") + kPassword,
                   kLogin,
                   {"OK", "T1", "o", "1"}});
  cases.push_back({"password in a URI",
                   std::string("postgres://u:") + kPassword + "@127.0.0.1:1/d",
                   kLogin,
                   {"OK", "T1", "o", "1"}});
  // The servers of scripts/test-servers.sh, when they run: the password is wrong there.
  if (!Env("KELVADOR_TEST_PG_URI").empty()) {
    const std::string user = Env("KELVADOR_TEST_PG_USER");
    cases.push_back({"PostgreSQL wrong password",
                     Env("KELVADOR_TEST_PG_URI"),
                     user,
                     {"OK", "T1", "o", "1", "/D"}});
    cases.push_back({"ODBC PostgreSQL wrong password",
                     Env("KELVADOR_TEST_PG_DSN"),
                     user,
                     {"OK", "T1", "o", "1", "/D"}});
  }

  for (const KelvadorCase& test : cases) {
    SCOPED_TRACE(test.name);
    Installation installation;
    MakeRoute("sqlite")->Prepare(installation, kScript);
    WriteWholeFile(installation.InWork("KELVADOR.TEST.INI"), kDefinition);
    if (!test.service.empty()) installation.SetSetting("NET8", test.service);
    installation.SetSetting("LOGIN", test.login);
    installation.SetSetting("PASS", kPassword);
    const ProcessResult result = installation.RunKelvador(test.arguments);
    EXPECT_LT(result.exit_status, 5) << result.out << result.err;
    ExpectNoSecret(test.name, result);
    // kelvador-check prints the settings and the service it connects to.
    if (test.arguments.size() >= 2) {
      const ProcessResult checked =
          RunProgram(BuiltProgram("kelvador-check"), {test.arguments[0], test.arguments[1]},
                     installation.work());
      EXPECT_LT(checked.exit_status, 3) << checked.out << checked.err;
      ExpectNoSecret("kelvador-check, " + test.name, checked);
    }
  }
}

TEST(Secrets, AnInvalidPasswordValueIsNamedButNotShown) {
  Installation installation;
  MakeRoute("sqlite")->Prepare(installation, kScript);
  WriteWholeFile(installation.InWork("KELVADOR.TEST.INI"), kDefinition);
  // A PASS value cut short by hand: valid hexadecimal, not whole blocks.
  std::string text = ReadWholeFile(installation.settings_file());
  text += ";SYSTEM;\n9;PASS;0123456789ABCDEF01\n";
  const ProcessResult encrypted =
      RunProgram(BuiltProgram("kelvador-settings"), {"encrypt", kPassword}, installation.root());
  ExpectNoSecret("encrypt", encrypted);
  WriteWholeFile(installation.settings_file(), text);
  const ProcessResult result = installation.RunKelvador({"OK", "T1", "out.txt", "1", "/D"});
  ExpectNoSecret("invalid PASS", result);
}

TEST(Secrets, KelvadorSettingsNeverPrintsThePassword) {
  Installation installation;
  const std::string file = installation.settings_file();
  const std::string tool = BuiltProgram("kelvador-settings");
  const std::string cwd = installation.root();
  struct Case {
    std::vector<std::string> arguments;
    std::string input;
  };
  const std::vector<Case> cases = {
      {{"set", file, "PASS", kPassword}, ""},
      {{"set", file, "PASS", "-"}, kPassword},
      {{"set", file, "PASS"}, std::string(kPassword) + "\n"},
      {{"set", file, "LOGIN", kLogin}, ""},
      {{"list", file}, ""},
      {{"encrypt", kPassword}, ""},
      {{"encrypt"}, kPassword},
      {{"--help"}, ""},
      {{}, ""},
      {{"unknown", kPassword}, ""},
      {{"set", file}, kPassword},
      {{"set", file, "PASS", kPassword, "extra"}, ""},
      {{"set", file, "PA;SS", kPassword}, ""},
      {{"set", file, "PASS", std::string(kPassword) + "\n" + kPassword}, ""},
      {{"set", cwd + "/none/Vantorium.Ini", "PASS", kPassword}, ""},
      {{"set", cwd, "PASS", kPassword}, ""},
      {{"list", cwd + "/none/Vantorium.Ini"}, ""},
      {{"list", file, kPassword}, ""},
  };
  for (const Case& test : cases) {
    std::string what = "kelvador-settings";
    for (const std::string& argument : test.arguments) what += " " + argument;
    SCOPED_TRACE(what);
    const ProcessResult result = RunProgram(tool, test.arguments, cwd, test.input);
    EXPECT_LT(result.exit_status, 3);
    ExpectNoSecret(what, result);
  }
  // The file holds the password enciphered only.
  EXPECT_EQ(ReadWholeFile(file).find(kPassword), std::string::npos);
}

mode_t Permissions(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return 07777;
  return status.st_mode & 07777;
}

TEST(Secrets, KelvadorSettingsKeepsPermissionsNoWider) {
  Installation installation;
  const std::string file = installation.settings_file();
  const std::string tool = BuiltProgram("kelvador-settings");
  const ProcessResult created =
      RunProgram(tool, {"set", file, "PASS", kPassword}, installation.root());
  ASSERT_EQ(created.exit_status, 0) << created.err;
  EXPECT_EQ(Permissions(file), 0600) << "a new settings file";

  for (const mode_t mode : {0600, 0640, 0644, 0400, 0660}) {
    ::chmod(file.c_str(), mode);
    const ProcessResult result =
        RunProgram(tool, {"set", file, "LOGIN", kLogin}, installation.root());
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(Permissions(file), mode) << "after set on a file of mode " << std::oct << mode;
  }
}

// Fails under CI=true, where every test must run; skips elsewhere.
#define REQUIRE(condition, what)                              \
  if (!(condition)) {                                         \
    if (Env("CI") == "true") FAIL() << "missing: " << (what); \
    GTEST_SKIP() << "missing: " << (what);                    \
  }

// A run of section MANY writing into the FIFO `pipe` of the working folder,
// held there until Finish reads the FIFO.
class PausedRun {
 public:
  PausedRun(Installation& installation, const std::map<std::string, std::string>& environment,
            bool unprivileged)
      : fifo_(installation.InWork("pipe")) {
    if (::mkfifo(fifo_.c_str(), 0666) != 0 || ::chmod(fifo_.c_str(), 0666) != 0) return;
    reader_ = ::open(fifo_.c_str(), O_RDONLY | O_NONBLOCK);
    pid_ = StartKelvador(installation, {"MANY", "T1", "pipe", "1"}, installation.root() + "/log",
                         environment, unprivileged);
  }
  ~PausedRun() { Finish(); }

  // True once the run has written its first records: it is connected and has
  // fetched every row, and waits for the FIFO to be read. False when it ended
  // before, or after a minute.
  bool WaitUntilWriting() {
    if (reader_ < 0 || pid_ <= 0) return false;
    for (int tenth = 0; tenth < 600; ++tenth) {
      pollfd ready{reader_, POLLIN, 0};
      if (::poll(&ready, 1, 100) == 1 && (ready.revents & POLLIN) != 0) return true;
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
      }
    }
    return false;
  }

  pid_t pid() const { return pid_; }

  // Reads the FIFO to its end and waits for the run; returns its exit status.
  int Finish() {
    if (pid_ <= 0) return -1;
    ::fcntl(reader_, F_SETFL, 0);
    char buffer[65536];
    while (::read(reader_, buffer, sizeof buffer) > 0) {
    }
    ::close(reader_);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

 private:
  std::string fifo_;
  int reader_ = -1;
  pid_t pid_ = -1;
};

// A core of a program built with a sanitizer would hold its shadow memory,
// terabytes of address space: the test runs in the plain build only.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
TEST(Secrets, ACoreOfARunHoldsNoPasswordOnceConnected) {
  REQUIRE(::geteuid() == 0, "root, to take a core of a process that is not dumpable");
  REQUIRE(::access("/usr/bin/gdb", X_OK) == 0, "gdb (scripts/install-deps.sh)");
  Installation installation;
  MakeRoute("sqlite")->Prepare(installation, kScript);
  WriteWholeFile(installation.InWork("KELVADOR.TEST.INI"), kDefinition);
  installation.SetSetting("LOGIN", kLogin);
  installation.SetSetting("PASS", kPassword);
  const ProcessResult hex =
      RunProgram(BuiltProgram("kelvador-settings"), {"encrypt", kPassword}, installation.root());
  const std::string enciphered = hex.out.substr(0, hex.out.find('\n'));
  ASSERT_EQ(enciphered.size(), 32u);

  PausedRun run(installation, {}, false);
  ASSERT_TRUE(run.WaitUntilWriting()) << ReadWholeFile(installation.root() + "/log");
  // Root may trace a process that is not dumpable; gcore stops it meanwhile.
  const std::string core = installation.root() + "/core";
  const ProcessResult gcore = RunProgram(
      "/usr/bin/gdb", {"-batch", "-nx", "-p", std::to_string(run.pid()), "-ex", "gcore " + core},
      installation.root());
  EXPECT_EQ(run.Finish(), 0);
  const std::string image = ReadWholeFile(core);
  ASSERT_GT(image.size(), 100000u) << gcore.out << gcore.err;
  std::string lower = enciphered;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::vector<std::pair<std::string, std::string>> secrets = {
      {"the password", kPassword},
      {"its enciphered text", enciphered},
      {"its enciphered text in lower case", lower},
      {"the connect text", std::string(kLogin) + "/" + kPassword + "@"},
  };
  for (const auto& [what, text] : secrets) {
    EXPECT_EQ(image.find(text), std::string::npos) << what << " is in the core";
  }
  // The records are there: the core is of the paused run.
  EXPECT_NE(image.find("00099999"), std::string::npos);
}
#endif

// The process is not dumpable on every route: its /proc files belong to root
// while it runs as another user, so that user cannot read its memory.
TEST(Secrets, ARunIsNotDumpable) {
  REQUIRE(::geteuid() == 0, "root, to run kelvador as another user");
  for (const std::string route_name : {"sqlite", "postgresql", "odbc-postgresql"}) {
    SCOPED_TRACE(route_name);
    const std::unique_ptr<Route> route = MakeRoute(route_name);
    REQUIRE(route->Unavailable().empty(), route->Unavailable());
    Installation installation;
    const std::map<std::string, std::string> environment =
        route->Prepare(installation, "CREATE TABLE T (X TEXT);");
    WriteWholeFile(installation.InWork("KELVADOR.TEST.INI"), kDefinition);
    GiveToUnprivilegedUser(installation);

    PausedRun run(installation, environment, true);
    ASSERT_TRUE(run.WaitUntilWriting()) << ReadWholeFile(installation.root() + "/log");
    struct stat status {};
    ASSERT_EQ(::stat(("/proc/" + std::to_string(run.pid()) + "/status").c_str(), &status), 0);
    const std::string process_status =
        ReadWholeFile("/proc/" + std::to_string(run.pid()) + "/status");
    EXPECT_NE(process_status.find("\nUid:\t" + std::to_string(kUnprivilegedId)), std::string::npos)
        << process_status;
    EXPECT_EQ(status.st_uid, 0u) << "the files of a dumpable process belong to its user";
    EXPECT_EQ(run.Finish(), 0);
  }
}

}  // namespace
}  // namespace kelvador::testing
