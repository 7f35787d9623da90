#include <sqlite3.h>

#include "db/backends.h"

namespace kelvador::db {

void PrepareSqliteLibrary() {
  // Both calls fail harmlessly (SQLITE_MISUSE) once the library is
  // initialised. Every connection of the process is used by one thread at a
  // time: sessions live on the run's main thread. Without memory statistics
  // an allocation takes no lock either.
  sqlite3_config(SQLITE_CONFIG_MULTITHREAD);
  sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
}

}  // namespace kelvador::db
