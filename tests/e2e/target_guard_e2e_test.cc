// Where the download file's name leads when it is no plain file of the user
// running kelvador: a link or file another user planted in a shared sticky
// folder, a name for a descriptor the shell handed over, and the temporary
// files other runs left behind or still hold. Most cases act as root and as
// another numeric user id (setpriv), as a job started by root would meet them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/installation.h"
#include "support/requirements.h"
#include "support/routes.h"

namespace kelvador::testing {
namespace {

const char kScript[] = R"sql(
CREATE TABLE ITEMS (NAME VARCHAR(10), TERM VARCHAR(4));
INSERT INTO ITEMS VALUES ('bb', 'T1');
INSERT INTO ITEMS VALUES ('aa', 'T1');
)sql";

const char kDefinition[] =
    "[LIST]\n"
    "SQL001=SELECT NAME FROM ITEMS WHERE TERM = '$parm01'\n"
    "FELD01=NAME\nFTYP01=CHAR\nFLEN01=4\n"
    "[MANY]\n"
    "SQL001=WITH RECURSIVE N(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM N WHERE X < 400000)\n"
    "SQL002=SELECT X FROM N\n"
    "FELD01=X\nFTYP01=DEC\nFLEN01=8\n";

const char kRecords[] = "aa  bb  ";  // the two T1 rows, sorted
constexpr unsigned kOtherId = 4242;  // a user and group id nobody has here
const char kSetpriv[] = "/usr/bin/setpriv";

std::string Summary(int records, const std::string& target) {
  return std::to_string(records) + " Saetze kopiert in Datei " + target + " \n";
}

// A folder everybody may write, with the sticky bit, owned by root as /tmp
// is; removed with what it holds.
class StickyFolder {
 public:
  StickyFolder() {
    std::string name = std::filesystem::temp_directory_path().string() + "/kelvador-sticky-XXXXXX";
    if (mkdtemp(name.data()) != nullptr && chmod(name.c_str(), 01777) == 0) path_ = name;
  }
  ~StickyFolder() {
    std::error_code error;
    if (!path_.empty()) std::filesystem::remove_all(path_, error);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Runs `arguments` (a program with its full path first) as kOtherId.
int RunAsOther(const std::vector<std::string>& arguments) {
  std::vector<std::string> full = {"--reuid=" + std::to_string(kOtherId),
                                   "--regid=" + std::to_string(kOtherId), "--clear-groups"};
  full.insert(full.end(), arguments.begin(), arguments.end());
  return RunProgram(kSetpriv, full, "/").exit_status;
}

class TargetGuard : public ::testing::Test {
 protected:
  void SetUp() override {
    environment_ = MakeRoute("sqlite")->Prepare(installation_, kScript);
    WriteWholeFile(installation_.InWork("KELVADOR.TEST.INI"), kDefinition);
  }

  ProcessResult Run(const std::string& target, const std::string& flag,
                    const std::string& term = "T1", const std::string& section = "LIST") {
    return installation_.RunKelvador({section, term, target, flag}, environment_);
  }

  // Runs the shell command `line` in the working folder, kelvador as "$K".
  ProcessResult Shell(const std::string& line) {
    std::map<std::string, std::string> environment = environment_;
    environment["K"] = BuiltProgram("kelvador");
    return RunProgram("/bin/sh", {"-c", line}, installation_.work(), {}, environment);
  }

  Installation installation_;
  std::map<std::string, std::string> environment_;
};

// Root's job meets links and files in /tmp that another user may have put
// there: it follows and writes only what the kernel's protected_symlinks and
// protected_regular rules would let it, however this machine is set.
TEST_F(TargetGuard, ALinkOrFileAnotherUserPlantedInAStickyFolderIsRefused) {
  if (geteuid() != 0) KELVADOR_SKIP_OR_FAIL_IN_CI("needs root to act as another user id");
  if (access(kSetpriv, X_OK) != 0) KELVADOR_SKIP_OR_FAIL_IN_CI("needs setpriv");
  enum class Planted { kLinkOfOther, kLinkOfRunner, kFileOfOther, kFileOfRunner };
  struct Case {
    const char* name;
    Planted planted;
    std::string flag;
    bool refused;
  };
  const std::vector<Case> cases = {
      {"another user's link, replace", Planted::kLinkOfOther, "1", true},
      {"another user's link, append", Planted::kLinkOfOther, "0", true},
      {"the runner's own link, replace", Planted::kLinkOfRunner, "1", false},
      {"the runner's own link, append", Planted::kLinkOfRunner, "0", false},
      {"another user's file, replace", Planted::kFileOfOther, "1", true},
      {"another user's file, append", Planted::kFileOfOther, "0", true},
      {"the runner's own file, replace", Planted::kFileOfRunner, "1", false},
  };
  // How a target that cannot be opened is reported, for comparison.
  const std::string unopenable = installation_.root() + "/missing/feed.txt";
  const ProcessResult refusal = Run(unopenable, "1");
  ASSERT_NE(refusal.out.find("Ausgabedatei konnte nicht geoeffnet \n"), std::string::npos)
      << refusal.out;

  for (const Case& c : cases) {
    StickyFolder sticky;
    ASSERT_FALSE(sticky.path().empty());
    const std::string target = sticky.path() + "/feed.txt";
    const std::string victim = installation_.root() + "/Files/victim.txt";  // root's file
    WriteWholeFile(victim, "ROOT'S FILE\n");
    const bool link = c.planted == Planted::kLinkOfOther || c.planted == Planted::kLinkOfRunner;
    const std::string written = link ? victim : target;
    if (c.planted == Planted::kLinkOfOther) {
      ASSERT_EQ(RunAsOther({"/bin/ln", "-s", victim, target}), 0) << c.name;
    } else if (c.planted == Planted::kLinkOfRunner) {
      ASSERT_EQ(symlink(victim.c_str(), target.c_str()), 0) << c.name;
    } else if (c.planted == Planted::kFileOfOther) {
      ASSERT_EQ(RunAsOther({"/bin/sh", "-c", "printf 'THEIRS\\n' > " + target}), 0) << c.name;
    } else {
      WriteWholeFile(target, "MINE\n");
    }
    const std::string before = ReadWholeFile(written);

    const ProcessResult result = Run(target, c.flag);
    if (c.refused) {
      std::string expected = refusal.out;
      expected.replace(expected.find(unopenable), unopenable.size(), target);
      EXPECT_EQ(result.out, expected) << c.name;
      EXPECT_EQ(result.exit_status, refusal.exit_status) << c.name;
      EXPECT_EQ(ReadWholeFile(written), before) << c.name;
    } else {
      EXPECT_EQ(result.out, Summary(2, target)) << c.name;
      EXPECT_EQ(ReadWholeFile(written), (c.flag == "0" ? before : "") + kRecords) << c.name;
    }
    struct stat info {};
    ASSERT_EQ(lstat(target.c_str(), &info), 0) << c.name;
    EXPECT_EQ(S_ISLNK(info.st_mode), link) << c.name << ": a followed link stays a link";
  }
}

// `kelvador ... /dev/stdout 1 >> cron.log` and its kin write through the
// descriptor the shell opened: the log keeps its earlier lines, and the
// summary line, printed on standard output, lands after the records.
TEST_F(TargetGuard, ANameForAnInheritedDescriptorIsWrittenThroughIt) {
  struct Case {
    std::string target;
    std::string flag;
    std::string redirection;
    bool summary_in_log;
  };
  const std::vector<Case> cases = {
      {"/dev/stdout", "1", ">>", true},
      {"/dev/stdout", "0", ">>", true},
      {"/dev/fd/3", "1", "3>>", false},
      {"/dev/fd/3", "0", "3>>", false},
      {"/proc/self/fd/3", "1", "3>>", false},
      {"/dev/stderr", "1", "2>>", false},
  };
  for (const Case& c : cases) {
    const std::string label = c.target + " " + c.flag + " " + c.redirection;
    const std::string log = installation_.InWork("cron.log");
    WriteWholeFile(log, "earlier line\n");
    const ProcessResult result =
        Shell("\"$K\" LIST T1 " + c.target + " " + c.flag + " " + c.redirection + " cron.log");
    EXPECT_EQ(result.exit_status, 0) << label;
    const std::string summary = Summary(2, c.target);
    EXPECT_EQ(ReadWholeFile(log),
              std::string("earlier line\n") + kRecords + (c.summary_in_log ? summary : ""))
        << label;
    EXPECT_EQ(result.out, c.summary_in_log ? "" : summary) << label;
  }
}

// A pid that no process has outside any namespace, as the pid a run inside
// a container has may be unknown outside it.
pid_t PidUnknownHere() {
  for (pid_t pid = 4000000; pid > 1000; --pid) {
    if (kill(pid, 0) != 0 && errno == ESRCH) return pid;
  }
  return 0;
}

// A process in a PID namespace of its own that holds the lock of `path` as
// a live run holds its temporary file's, until Release.
class LockHolderInNamespace {
 public:
  explicit LockHolderInNamespace(const std::string& path) {
    int ready[2];
    if (pipe(ready) != 0 || pipe(release_) != 0) return;
    child_ = fork();
    if (child_ == 0) {
      close(ready[0]);
      close(release_[1]);
      if (unshare(CLONE_NEWPID) != 0) _exit(1);
      const pid_t holder = fork();  // the first process of the new namespace
      if (holder == 0) {
        const int fd = open(path.c_str(), O_RDWR);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        if (fd < 0 || fcntl(fd, F_OFD_SETLK, &lock) != 0) _exit(2);
        const char pid_one = getpid() == 1 ? '1' : '0';
        if (write(ready[1], &pid_one, 1) != 1) _exit(3);
        char ignored;
        while (read(release_[0], &ignored, 1) > 0) {
        }
        _exit(0);
      }
      int status = 0;
      waitpid(holder, &status, 0);
      _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 4);
    }
    close(ready[1]);
    close(release_[0]);
    char pid_one = 0;
    locked_ = read(ready[0], &pid_one, 1) == 1 && pid_one == '1';
    close(ready[0]);
  }
  ~LockHolderInNamespace() { Release(); }
  bool locked() const { return locked_; }
  void Release() {
    if (release_[1] >= 0) close(release_[1]);
    release_[1] = -1;
    if (child_ > 0) waitpid(child_, nullptr, 0);
    child_ = -1;
  }

 private:
  int release_[2] = {-1, -1};
  pid_t child_ = -1;
  bool locked_ = false;
};

// Every run that writes into a folder (replace, append, the sort's run files,
// and a run without rows) removes the temporary files no run holds any more,
// whoever owns them, and nothing else: a file held by a run in another PID
// namespace stays, and so does every name that only looks like one.
TEST_F(TargetGuard, TemporaryFilesAreJudgedByTheirLockNotByAProcessId) {
  if (geteuid() != 0) KELVADOR_SKIP_OR_FAIL_IN_CI("needs root for a PID namespace and chown");
  const pid_t elsewhere = PidUnknownHere();
  ASSERT_GT(elsewhere, 0);
  const std::string pid = std::to_string(elsewhere);
  struct Case {
    const char* name;
    std::string section;
    std::string term;
    std::string target;
    std::string flag;
    std::map<std::string, std::string> environment;
  };
  // A budget of 1 MiB makes the sort write run files beside the target; a
  // link to /dev/null as the target leaves that to them alone.
  const std::vector<Case> cases = {
      {"replace", "LIST", "T1", "out.txt", "1", {}},
      {"replace without rows", "LIST", "T9", "out.txt", "1", {}},
      {"append", "LIST", "T1", "out.txt", "0", {}},
      {"append without rows", "LIST", "T9", "out.txt", "0", {}},
      {"run files of the sort", "MANY", "T1", "null", "1", {{"KELVADOR_MEMORY_BUDGET_MB", "1"}}},
  };
  ASSERT_EQ(symlink("/dev/null", installation_.InWork("null").c_str()), 0);
  const std::vector<std::string> kept_names = {
      ".feed.kelvador-99999-archive",  // a user's own file
      ".out.txt.kelvador-" + pid + "-abcdefg",
      ".out.txt.kelvador-" + pid + "-abcde",
      ".out.txt.kelvador-" + pid + "-tmp-abcdef",
      "out.txt.kelvador-" + pid + "-abcdef",
  };
  for (const Case& c : cases) {
    const std::string live = installation_.InWork(".out.txt.kelvador-" + pid + "-Live01");
    const std::string abandoned = installation_.InWork(".out.txt.kelvador-" + pid + "-Dead01");
    const std::string sorted_run = installation_.InWork(".out.txt.kelvador-" + pid + "-run-Dead02");
    // root chowned it to the target's owner before its run was killed
    const std::string chowned = installation_.InWork(".out.txt.kelvador-" + pid + "-Chown1");
    for (const std::string& path : {live, abandoned, sorted_run, chowned}) {
      WriteWholeFile(path, "part");
    }
    ASSERT_EQ(chown(chowned.c_str(), kOtherId, kOtherId), 0);
    for (const std::string& name : kept_names) WriteWholeFile(installation_.InWork(name), "mine");
    LockHolderInNamespace holder(live);
    ASSERT_TRUE(holder.locked()) << c.name << ": the lock holder did not start";
    WriteWholeFile(installation_.InWork("out.txt"), "OLD\n");

    std::map<std::string, std::string> environment = environment_;
    environment.insert(c.environment.begin(), c.environment.end());
    const ProcessResult result =
        installation_.RunKelvador({c.section, c.term, c.target, c.flag}, environment);
    EXPECT_EQ(result.exit_status, 0) << c.name << "\n" << result.out << result.err;
    EXPECT_TRUE(FileExists(live)) << c.name << ": the file of a live run was removed";
    for (const std::string& path : {abandoned, sorted_run, chowned}) {
      EXPECT_FALSE(FileExists(path)) << c.name << ": " << path << " was left";
    }
    for (const std::string& name : kept_names) {
      EXPECT_TRUE(FileExists(installation_.InWork(name))) << c.name << ": " << name;
    }
    holder.Release();
    std::filesystem::remove(live);
  }
}

}  // namespace
}  // namespace kelvador::testing
