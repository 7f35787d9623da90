#ifndef KELVADOR_TESTS_FAULTS_FAULT_SUPPORT_H_
#define KELVADOR_TESTS_FAULTS_FAULT_SUPPORT_H_

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/installation.h"

namespace kelvador::testing {

// The uid and gid tests run a program as when permission bits must count
// (root ignores them): the user nobody.
inline constexpr uid_t kUnprivilegedId = 65534;

// A definition section BIG of about 8 MB of records (2000 rows of 4000
// characters), enough to overrun a small disk or file-size limit; the section
// text ends with its last line, so a test may add sections after it.
inline constexpr char kBigSection[] =
    "[BIG]\n"
    "SQL001=WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < 2000)\n"
    "SQL002=SELECT I FROM N\n"
    "FELD01=I\nFTYP01=DEC\nFLEN01=4\n"
    "FELD02=P\nFTYP02=CHAR\nFLEN02=999\nFELD03=P\nFTYP03=CHAR\nFLEN03=999\n"
    "FELD04=P\nFTYP04=CHAR\nFLEN04=999\nFELD05=P\nFTYP05=CHAR\nFLEN05=999\n";

// Starts kelvador in the working folder of `installation` without waiting for
// it, with `environment` added to the test's own, as the user nobody when
// `unprivileged`; its standard output and error go to `log_path`. With a
// `file_size_limit` of 0 or more, no file it writes may grow past that many
// bytes (RLIMIT_FSIZE). Returns the process id.
pid_t StartKelvador(const Installation& installation, const std::vector<std::string>& arguments,
                    const std::string& log_path, long long file_size_limit,
                    const std::map<std::string, std::string>& environment, bool unprivileged);
pid_t StartKelvador(const Installation& installation, const std::vector<std::string>& arguments,
                    const std::string& log_path, long long file_size_limit = -1);
pid_t StartKelvador(const Installation& installation, const std::vector<std::string>& arguments,
                    const std::string& log_path,
                    const std::map<std::string, std::string>& environment,
                    bool unprivileged = false);

// Waits for the child `pid` to end: its exit status, or 128 + the signal
// that ended it.
int WaitForExit(pid_t pid);

// Whether the child `pid` has ended (it is left to WaitForExit to collect).
bool HasEnded(pid_t pid);

// Whether the live process `pid` holds `path` open (compared by file, not by name).
bool HoldsOpen(pid_t pid, const std::string& path);

// True under CI=true, where a test that lacks what it needs (root, a mount
// namespace) must fail instead of skipping.
bool InContinuousIntegration();

// Calls `done` every 200 microseconds until it returns true (then true) or
// `limit` has passed (then false).
bool WaitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::minutes(2));

// A folder on a small tmpfs of `megabytes` MiB, mounted in a mount namespace
// of this test process alone (its children see it too), unmounted when the
// object goes. Needs root; mounted() says whether it worked.
class SmallDisk {
 public:
  SmallDisk(const std::string& folder, int megabytes);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool mounted() const { return mounted_; }
  const std::string& reason() const { return reason_; }

 private:
  std::string folder_;
  bool mounted_ = false;
  std::string reason_;
};

// Runs kelvador in the working folder as the user nobody.
ProcessResult RunKelvadorUnprivileged(const Installation& installation,
                                      const std::vector<std::string>& arguments);

// Hands the whole installation tree to the user nobody, so that a run as
// nobody can read and write it unless a test takes a permission away again.
void GiveToUnprivilegedUser(const Installation& installation);

// Names of the entries of `folder` that start with `prefix`.
std::vector<std::string> EntriesStartingWith(const std::string& folder, const std::string& prefix);

// The prefix of the temporary files written for the download file `base`.
inline std::string TempFilePrefix(const std::string& base) { return "." + base + ".kelvador-"; }

// Size of a file in bytes, -1 when it does not exist.
long long FileSize(const std::string& path);

}  // namespace kelvador::testing

#endif  // KELVADOR_TESTS_FAULTS_FAULT_SUPPORT_H_
