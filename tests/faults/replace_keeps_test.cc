// A replace keeps what writing the file in place keeps: its other names, its
// access control list, its extended attributes, its owner and group, a file
// this user may write in a folder he may not, a file mounted on its own; a
// failure while writing in place puts the old content back. kelvador-settings
// keeps the same. Needs root: other users are numeric ids given by setpriv,
// mounts live in a mount namespace of this test process alone.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "faults/fault_support.h"
#include "support/installation.h"
#include "support/requirements.h"
#include "support/routes.h"

namespace kelvador::testing {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kOwner = 4000;   // owns the shared file
constexpr uid_t kMember = 4001;  // another member of kTeam, who runs the replace
constexpr gid_t kTeam = 4100;

const char kScript[] = "CREATE TABLE T (X TEXT); INSERT INTO T VALUES ('b'), ('a');";
const std::string kDefinition =
    std::string("[KEEP]\nSQL001=SELECT X FROM T\nFELD01=X\nFTYP01=CHAR\nFLEN01=5\n") + kBigSection;
const char kNewContent[] = "a    b    ";
const char kOldContent[] = "old content of the download file\n";

// Who runs a program: root, or numeric ids with their supplementary groups.
struct Who {
  uid_t uid = 0;
  gid_t gid = 0;
  std::string groups;  // "4100", or empty for none
};
const Who kRoot{};
const Who kTeamMember{kMember, kMember, std::to_string(kTeam)};

ProcessResult RunAs(const Who& who, const std::string& program,
                    const std::vector<std::string>& arguments, const std::string& cwd,
                    const std::map<std::string, std::string>& environment = {},
                    const std::string& input = {}) {
  std::vector<std::string> wrapped{"--reuid=" + std::to_string(who.uid),
                                   "--regid=" + std::to_string(who.gid)};
  wrapped.push_back(who.groups.empty() ? std::string("--clear-groups") : "--groups=" + who.groups);
  wrapped.push_back("--");
  wrapped.push_back(program);
  wrapped.insert(wrapped.end(), arguments.begin(), arguments.end());
  return RunProgram("/usr/bin/setpriv", wrapped, cwd, input, environment);
}

// Runs `command` through the shell as root; its standard output, and a test
// failure when it fails.
std::string Shell(const std::string& command) {
  const ProcessResult result = RunProgram("/bin/sh", {"-c", command}, "/");
  EXPECT_EQ(result.exit_status, 0) << command << ": " << result.err;
  return result.out;
}

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

struct stat StatusOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path << ": " << std::strerror(errno);
  return info;
}

// Lets every user read the installation, so that runs as other ids find
// their settings, definitions and database.
void OpenToEveryone(const Installation& installation) {
  fs::permissions(installation.root(), fs::perms::all, fs::perm_options::add);
  for (const auto& entry : fs::recursive_directory_iterator(installation.root())) {
    fs::permissions(entry.path(),
                    entry.is_directory()
                        ? fs::perms::all & ~fs::perms::others_write & ~fs::perms::group_write
                        : fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
                    fs::perm_options::add);
  }
}

// A mount namespace of this test process alone (its children share it), so
// that a mount is never seen outside it; empty, or why it cannot be had.
std::string OwnMountNamespace() {
  static const std::string reason = [] {
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      return std::string("no mount namespace: ") + std::strerror(errno);
    }
    return std::string();
  }();
  return reason;
}

// Ends the test when it cannot run here: without root, setpriv, setfacl and
// setfattr it skips, and fails under CI=true.
#define REQUIRE_ROOT_AND_TOOLS()                                                         \
  do {                                                                                   \
    if (::geteuid() != 0) KELVADOR_SKIP_OR_FAIL_IN_CI("needs root");                     \
    for (const char* tool : {"/usr/bin/setpriv", "/usr/bin/setfacl", "/usr/bin/getfacl", \
                             "/usr/bin/setfattr", "/usr/bin/getfattr"}) {                \
      if (!FileExists(tool)) KELVADOR_SKIP_OR_FAIL_IN_CI(std::string("needs ") + tool);  \
    }                                                                                    \
  } while (0)

// The folder of the download file, beside the installation's work folder.
struct Place {
  std::string folder;  // ROOT/out
  std::string target;  // ROOT/out/feed.txt
  std::string root;
};

struct Case {
  const char* name;
  // Makes the target (holding kOldContent) and its surroundings; returns an
  // empty text, or why the case cannot run here.
  std::function<std::string(const Place&)> prepare;
  Who who;
  // The run report's target_outcome: "replaced" where a rename keeps all of
  // it, else "written in place".
  const char* outcome;
  // What must hold afterwards, besides the target's new content.
  std::function<void(const Place&)> check;
};

std::vector<Case> Cases() {
  return {
      {"a hard-linked file: its other name sees the new content",
       [](const Place& place) {
         fs::create_hard_link(place.target, place.folder + "/other-name.txt");
         return std::string();
       },
       kRoot, "written in place",
       [](const Place& place) {
         EXPECT_EQ(ReadWholeFile(place.folder + "/other-name.txt"), kNewContent);
         EXPECT_EQ(StatusOf(place.target).st_nlink, 2u);
       }},
      {"an access control list survives and the folder's default list changes nothing",
       [](const Place& place) {
         Shell("chmod 0640 " + Quoted(place.target) + " && setfacl -m u:4242:r " +
               Quoted(place.target) + " && setfacl -d -m u:4343:rwx,m:rwx " + Quoted(place.folder));
         return std::string();
       },
       kRoot, "replaced",
       [](const Place& place) {
         EXPECT_EQ(Shell("getfacl --omit-header -n " + Quoted(place.target)),
                   "user::rw-\nuser:4242:r--\ngroup::r--\nmask::r--\nother::---\n\n");
       }},
      {"a file without a list stays without one in a folder with a default list",
       [](const Place& place) {
         Shell("setfacl -d -m u:4343:rwx,m:rwx " + Quoted(place.folder));
         return std::string();
       },
       kRoot, "replaced",
       [](const Place& place) {
         EXPECT_EQ(Shell("getfacl --omit-header -n " + Quoted(place.target)),
                   "user::rw-\ngroup::r--\nother::r--\n\n");
       }},
      {"an extended attribute survives",
       [](const Place& place) {
         const ProcessResult set = RunProgram(
             "/usr/bin/setfattr", {"-n", "user.origin", "-v", "feed", place.target}, "/");
         return set.exit_status == 0 ? std::string() : "no user attributes here: " + set.err;
       },
       kRoot, "replaced",
       [](const Place& place) {
         EXPECT_EQ(Shell("getfattr --only-values -n user.origin " + Quoted(place.target)), "feed");
       }},
      {"another member of the group keeps owner and group, and the owner still reads it",
       [](const Place& place) {
         fs::permissions(place.folder, fs::perms::all);
         EXPECT_EQ(::chown(place.target.c_str(), kOwner, kTeam), 0);
         fs::permissions(place.target, fs::perms::owner_read | fs::perms::owner_write |
                                           fs::perms::group_read | fs::perms::group_write);
         return std::string();
       },
       kTeamMember, "written in place",
       [](const Place& place) {
         const struct stat info = StatusOf(place.target);
         EXPECT_EQ(info.st_uid, kOwner);
         EXPECT_EQ(info.st_gid, kTeam);
         EXPECT_EQ(info.st_mode & 07777, 0660u);
         const ProcessResult read = RunAs(Who{kOwner, kOwner, ""}, "/bin/cat", {place.target}, "/");
         EXPECT_EQ(read.out, kNewContent) << read.err;
       }},
      {"a file its user may write in a folder he may not write",
       [](const Place& place) {
         EXPECT_EQ(::chown(place.target.c_str(), kMember, kMember), 0);
         fs::permissions(place.folder, fs::perms::owner_all | fs::perms::group_read |
                                           fs::perms::group_exec | fs::perms::others_read |
                                           fs::perms::others_exec);
         return std::string();
       },
       kTeamMember, "written in place",
       [](const Place& place) {
         EXPECT_EQ(StatusOf(place.target).st_uid, kMember);
         EXPECT_TRUE(EntriesStartingWith(place.root + "/tmp", "").empty());
       }},
      {"a file mounted on its own",
       [](const Place& place) {
         const std::string reason = OwnMountNamespace();
         if (!reason.empty()) return reason;
         const std::string source = place.root + "/mounted-source.txt";
         WriteWholeFile(source, kOldContent);
         if (::mount(source.c_str(), place.target.c_str(), nullptr, MS_BIND, nullptr) != 0) {
           return std::string("no bind mount: ") + std::strerror(errno);
         }
         return std::string();
       },
       kRoot, "written in place",
       [](const Place& place) {
         EXPECT_EQ(ReadWholeFile(place.root + "/mounted-source.txt"), kNewContent);
         ::umount2(place.target.c_str(), MNT_DETACH);
       }},
  };
}

// Makes an installation with the KEEP and BIG extractions, readable by all.
Place MakeInstallation(Installation& installation) {
  MakeRoute("sqlite")->Prepare(installation, kScript);
  WriteWholeFile(installation.InWork("KELVADOR.TEST.INI"), kDefinition);
  Place place{installation.root() + "/out", installation.root() + "/out/feed.txt",
              installation.root()};
  fs::create_directories(place.folder);
  fs::create_directories(place.root + "/tmp");
  fs::permissions(place.root + "/tmp", fs::perms::all | fs::perms::sticky_bit);
  WriteWholeFile(place.target, kOldContent);
  OpenToEveryone(installation);
  return place;
}

std::map<std::string, std::string> RunEnvironment(const Place& place) {
  return {{"TMPDIR", place.root + "/tmp"}, {"KELVADOR_STATUS_FILE", place.root + "/tmp/status"}};
}

TEST(ReplaceKeeps, WhatAnInPlaceWriteKeeps) {
  REQUIRE_ROOT_AND_TOOLS();
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    Installation installation;
    const Place place = MakeInstallation(installation);
    const std::string reason = c.prepare(place);
    if (!reason.empty()) {
      if (RunningInCi()) ADD_FAILURE() << "missing under CI=true: " << reason;
      continue;
    }
    const ProcessResult result =
        RunAs(c.who, BuiltProgram("kelvador"), {"KEEP", "T1", place.target, "1"},
              installation.work(), RunEnvironment(place));
    EXPECT_EQ(result.out, "2 Saetze kopiert in Datei " + place.target + " \n") << result.err;
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(ReadWholeFile(place.target), kNewContent);
    const std::string status = ReadWholeFile(place.root + "/tmp/status");
    EXPECT_NE(status.find(std::string("\"target_outcome\":\"") + c.outcome + "\""),
              std::string::npos)
        << status;
    fs::remove(place.root + "/tmp/status");
    c.check(place);
    EXPECT_TRUE(EntriesStartingWith(place.folder, ".").empty());
  }
}

TEST(ReplaceKeeps, AFileWithoutSuchPropertiesIsStillRenamedOver) {
  REQUIRE_ROOT_AND_TOOLS();
  Installation installation;
  const Place place = MakeInstallation(installation);
  const ino_t old_inode = StatusOf(place.target).st_ino;
  const ProcessResult result =
      RunAs(kRoot, BuiltProgram("kelvador"), {"KEEP", "T1", place.target, "1"}, installation.work(),
            RunEnvironment(place));
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(ReadWholeFile(place.target), kNewContent);
  EXPECT_NE(StatusOf(place.target).st_ino, old_inode);
  EXPECT_NE(ReadWholeFile(place.root + "/tmp/status").find("\"target_outcome\":\"replaced\""),
            std::string::npos);
}

// The folder takes no new file, so the records wait in TMPDIR, and the
// target's disk is too small for them: the copy into the target fails after
// it was cut, and the saved old content goes back.
TEST(ReplaceKeeps, AFailureWhileWritingInPlacePutsTheOldContentBack) {
  REQUIRE_ROOT_AND_TOOLS();
  Installation installation;
  const Place place = MakeInstallation(installation);
  const std::string small = place.root + "/small";
  SmallDisk disk(small, 1);
  if (!disk.mounted()) KELVADOR_SKIP_OR_FAIL_IN_CI("no tmpfs: " + disk.reason());
  const std::string target = small + "/feed.txt";
  const std::string old_content(200 * 1024, 'o');
  WriteWholeFile(target, old_content);
  ASSERT_EQ(::chown(target.c_str(), kMember, kMember), 0);
  fs::permissions(small, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);

  const ProcessResult result =
      RunAs(kTeamMember, BuiltProgram("kelvador"), {"BIG", "T1", target, "1"}, installation.work(),
            RunEnvironment(place));
  EXPECT_EQ(
      result.out,
      "Ausgabedatei konnte nicht geschrieben werden \n0 Saetze kopiert in Datei " + target + " \n")
      << result.err;
  EXPECT_NE(result.err.find("No space left on device"), std::string::npos) << result.err;
  EXPECT_TRUE(ReadWholeFile(target) == old_content);
  EXPECT_NE(ReadWholeFile(place.root + "/tmp/status").find("\"target_outcome\":\"untouched\""),
            std::string::npos);
  fs::remove(place.root + "/tmp/status");
  EXPECT_TRUE(EntriesStartingWith(place.root + "/tmp", "").empty());
  EXPECT_TRUE(EntriesStartingWith(small, ".").empty());
}

// kelvador-settings replaces the settings file with the same decisions.
TEST(ReplaceKeeps, TheSettingsFileKeepsOwnerGroupListAndLinks) {
  REQUIRE_ROOT_AND_TOOLS();
  struct SettingsCase {
    const char* name;
    Who who;
    bool hard_link;
    const char* mode;
  };
  const SettingsCase cases[] = {
      {"another member of the group, with a list granting another user", kTeamMember, false,
       "0660"},
      {"root, the file having a second name", kRoot, true, "0660"},
      {"the owner, the file read-only", Who{kOwner, kTeam, ""}, false, "0440"},
  };
  for (const SettingsCase& c : cases) {
    SCOPED_TRACE(c.name);
    Installation installation;
    installation.SetSetting("NET8", "nowhere");
    const std::string file = installation.settings_file();
    OpenToEveryone(installation);
    fs::permissions(installation.files(), fs::perms::all);
    ASSERT_EQ(::chown(file.c_str(), kOwner, kTeam), 0);
    Shell("chmod " + std::string(c.mode) + " " + Quoted(file) + " && setfacl -m u:4242:r " +
          Quoted(file));
    if (c.hard_link) fs::create_hard_link(file, installation.root() + "/second-name.ini");
    const std::string acl_before = Shell("getfacl --omit-header -n " + Quoted(file));

    const ProcessResult set = RunAs(c.who, BuiltProgram("kelvador-settings"),
                                    {"set", file, "NET8", "elsewhere"}, installation.root());
    ASSERT_EQ(set.exit_status, 0) << set.err;
    const struct stat info = StatusOf(file);
    EXPECT_EQ(info.st_uid, kOwner);
    EXPECT_EQ(info.st_gid, kTeam);
    EXPECT_EQ(Shell("getfacl --omit-header -n " + Quoted(file)), acl_before);
    const ProcessResult list = RunAs(Who{kOwner, kOwner, ""}, BuiltProgram("kelvador-settings"),
                                     {"list", file}, installation.root());
    EXPECT_EQ(list.out, "1\tSYSTEM\tNET8\telsewhere\n") << list.err;
    if (c.hard_link) {
      EXPECT_EQ(ReadWholeFile(installation.root() + "/second-name.ini"), ReadWholeFile(file));
    }
    EXPECT_TRUE(EntriesStartingWith(installation.files(), ".").empty());
  }
}

}  // namespace
}  // namespace kelvador::testing
