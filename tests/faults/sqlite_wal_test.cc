// A SQLite database in WAL mode, read by an account that may read the
// database's files but not write their folder (the user nobody, through
// setpriv). SQLite reads such a database read-only while its -wal and -shm
// files exist (a writer has it open, or keeps them with persistent WAL); with
// neither left, it would have to create them, so the connect fails as for a
// missing database. The folder is never written to in any case.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>

#include "faults/fault_support.h"
#include "support/installation.h"
#include "support/requirements.h"

namespace kelvador::testing {
namespace {

const char kDefinition[] = "[S]\nSQL001=SELECT X FROM T\nFELD01=X\nFTYP01=CHAR\nFLEN01=2\n";
const char kRowsRead[] = "2 Saetze kopiert in Datei out.txt \n";
const char kNotFound[] = "dbConnect_Status: -12154\n";

struct Case {
  std::string name;
  std::string journal_mode;
  bool writer_open;     // a writer keeps the database open during the run
  bool persistent_wal;  // the writer leaves -wal and -shm behind when it closes
  std::string out;
};

void PrintTo(const Case& wal, std::ostream* out) { *out << wal.name; }

void Exec(sqlite3* db, const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string message = error == nullptr ? "?" : error;
    sqlite3_free(error);
    throw std::runtime_error(sql + ": " + message);
  }
}

std::set<std::string> Entries(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

class SqliteWal : public ::testing::TestWithParam<Case> {};

TEST_P(SqliteWal, IsReadWithoutWritingItsFolderWhereSqliteCan) {
  if (::geteuid() != 0) KELVADOR_SKIP_OR_FAIL_IN_CI("needs root to run as nobody");
  const Case& wal = GetParam();
  Installation installation;
  const std::string database = installation.files() + "/wal.db";
  installation.SetSetting("NET8", "sqlite:../../Files/wal.db");
  installation.SetSetting("DB_SYSTEM", "TEST");
  WriteWholeFile(installation.InWork("KELVADOR.TEST.INI"), kDefinition);

  sqlite3* writer = nullptr;
  ASSERT_EQ(sqlite3_open(database.c_str(), &writer), SQLITE_OK);
  Exec(writer, "PRAGMA journal_mode=" + wal.journal_mode +
                   "; CREATE TABLE T (X TEXT); INSERT INTO T VALUES ('b'), ('a');");
  if (wal.persistent_wal) {
    int persist = 1;
    ASSERT_EQ(sqlite3_file_control(writer, "main", SQLITE_FCNTL_PERSIST_WAL, &persist), SQLITE_OK);
  }
  if (!wal.writer_open) {
    sqlite3_close(writer);
    writer = nullptr;
  }

  // Everything belongs to nobody but the database's folder, which nobody may
  // only read, and the database's files, which nobody may only read.
  GiveToUnprivilegedUser(installation);
  ASSERT_EQ(::chown(installation.files().c_str(), 0, 0), 0);
  ASSERT_EQ(::chmod(installation.files().c_str(), 0755), 0);
  for (const std::string& name : Entries(installation.files())) {
    if (name.rfind("wal.db", 0) != 0) continue;
    const std::string path = installation.files() + "/" + name;
    ASSERT_EQ(::chown(path.c_str(), 0, 0), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  }
  const std::set<std::string> before = Entries(installation.files());

  const ProcessResult result = RunKelvadorUnprivileged(installation, {"S", "T1", "out.txt", "1"});
  const std::set<std::string> after = Entries(installation.files());
  if (writer != nullptr) sqlite3_close(writer);
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.out, wal.out);
  if (wal.out == kRowsRead) {
    EXPECT_EQ(result.err, "");
  } else {
    // The database's own words tell what the account lacks.
    EXPECT_NE(result.err.find("kelvador: cannot connect to sqlite:../../Files/wal.db: status "
                              "-12154 (database or service not found); error 1544: attempt to "
                              "write a readonly database\n"),
              std::string::npos)
        << result.err;
  }
  if (wal.out == kRowsRead) {
    EXPECT_EQ(ReadWholeFile(installation.InWork("out.txt")), "a b ");
  }
  EXPECT_EQ(after, before) << "the run left files beside the database";
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SqliteWal,
    ::testing::Values(Case{"RollbackJournal", "DELETE", false, false, kRowsRead},
                      Case{"WalWhileAWriterHasItOpen", "WAL", true, false, kRowsRead},
                      Case{"WalKeptByPersistentWal", "WAL", false, true, kRowsRead},
                      Case{"WalWithNoWalOrShmFileLeft", "WAL", false, false, kNotFound}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace kelvador::testing
