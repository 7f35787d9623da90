/*
 * Reads the system settings file once and judges it the way a run would. NET8, LOGIN, PASS and
 * DB_SYSTEM are each looked up by key with an empty section and number 0, so a pair with an empty
 * section or number 0 answers before a pair with the right key. A read failure ends the inspection
 * at once with a single error. Otherwise the NET8 and DB_SYSTEM errors come first, and warnings
 * for undecipherable values are gathered apart and appended last, so findings keep a fixed order.
 */
#include "settings/settings_check.h"

#include <cerrno>
#include <cstring>

#include "platform/atomic_file.h"
#include "platform/regular_file.h"
#include "platform/secure_wipe.h"
#include "platform/whole_file.h"
#include "settings/settings_file.h"

namespace kelvador {

SettingsInspection InspectSettingsFile(const std::string& path) {
  SettingsInspection inspection;
  inspection.path = path;
  std::string text;
  // Cleared so that ReadFailureReason reports this read's cause, not a value left by an earlier
  // call.
  errno = 0;
  if (ReadFileBytes(path, &text) != 0) {
    inspection.read_error = ReadFailureReason(errno);
    // A relative path is resolved against the working folder, so the folder is named; an empty
    // folder name is left out of the message.
    const std::string folder = CurrentFolder();
    inspection.findings.push_back(
        {Severity::kError, "cannot read the settings file " + path +
                               (folder.empty() ? "" : " (from the working folder " + folder + ")") +
                               ": " + inspection.read_error});
    return inspection;
  }
  inspection.readable = true;

  // Keys, value slots and found[] share one index; the checks below rely on found[0] being NET8
  // and found[3] being DB_SYSTEM.
  const char* const keys[4] = {"NET8", "LOGIN", "PASS", "DB_SYSTEM"};
  std::string* const values[4] = {&inspection.values.net8, &inspection.values.login,
                                  &inspection.values.pass, &inspection.values.db_system};
  Findings invalid;
  for (int i = 0; i < 4; ++i) {
    const int result = LookUpSetting(text, "", keys[i], 0, values[i]);
    // An invalid value still counts as found: the key is present, but its value is taken as empty.
    inspection.found[i] = result != kSettingNotFound;
    if (result == kSettingInvalid) {
      invalid.push_back(
          {Severity::kWarning, std::string("the settings value ") + keys[i] + " in " + path +
                                   " is no valid enciphered text and is taken as empty"});
    }
  }
  // Only what is checked stays: the password and the file's bytes go at once.
  inspection.pass_empty = inspection.values.pass.empty();
  SecureWipe(inspection.values.pass);
  SecureWipe(text);
  const std::string& net8 = inspection.values.net8;
  // Only one NET8 error is given. For example, a 50-character NET8 gets the length error, while an
  // empty one gets the emptiness error.
  if (!inspection.found[0]) {
    inspection.findings.push_back(
        {Severity::kError, "the settings file " + path + " holds no NET8"});
  } else if (net8.empty()) {
    inspection.findings.push_back({Severity::kError, "NET8 in " + path + " is empty"});
  } else if (net8.size() > kMaxServiceLength) {
    inspection.findings.push_back(
        {Severity::kError,
         "NET8 in " + path + " is " + std::to_string(net8.size()) +
             " characters long; at most 41 are allowed, so it is taken as empty"});
  }
  if (!inspection.found[3]) {
    inspection.findings.push_back(
        {Severity::kError,
         "the settings file " + path + " holds no DB_SYSTEM (it names the definition file)"});
  }
  // Invalid-value warnings go after every error, whatever key raised them.
  inspection.findings.insert(inspection.findings.end(), invalid.begin(), invalid.end());
  return inspection;
}

}  // namespace kelvador
