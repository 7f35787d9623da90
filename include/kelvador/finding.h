#ifndef KELVADOR_FINDING_H_
#define KELVADOR_FINDING_H_

#include <string>
#include <vector>

namespace kelvador {

// How much a finding about the installation matters: kShown is information
// only; a warning lets the run go on with a result the operator may not want;
// an error stops the run or makes it fail.
enum class Severity { kShown = 0, kWarning = 1, kError = 2 };

// One problem found in the settings, the definition or the statement, told in
// one English sentence that names the file, section or key concerned.
struct Finding {
  Severity severity = Severity::kShown;
  std::string text;
};

using Findings = std::vector<Finding>;

}  // namespace kelvador

#endif  // KELVADOR_FINDING_H_
