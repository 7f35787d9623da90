#ifndef KELVADOR_SETTINGS_SETTINGS_CHECK_H_
#define KELVADOR_SETTINGS_SETTINGS_CHECK_H_

#include <string>

#include "kelvador/finding.h"
#include "kelvador/run_state.h"

namespace kelvador {

inline constexpr std::size_t kMaxServiceLength = 41;  // longest NET8 that is used

// The system settings file as a run reads it, and what is wrong with it.
struct SettingsInspection {
  std::string path;  // the file that was read
  bool readable = false;
  std::string read_error;  // the system's reason when it could not be read
  SystemSettings values;   // deciphered as the run gets them (NET8 as stored)
  bool found[4] = {};      // NET8, LOGIN, PASS, DB_SYSTEM: a pair answered the lookup
  bool pass_empty = true;  // whether PASS deciphered to no text (values.pass itself is wiped)
  Findings findings;       // in file-independent order: reading, NET8, DB_SYSTEM, invalid values
};

// Reads the settings file `path` once and looks up NET8, LOGIN, PASS and
// DB_SYSTEM exactly as the run does. Findings: the file cannot be read, NET8
// or DB_SYSTEM missing, NET8 empty or over 41 characters (errors); a value
// that is no valid enciphered text, named by its key (warning). Never holds a
// value, so it may be printed.
SettingsInspection InspectSettingsFile(const std::string& path);

}  // namespace kelvador

#endif  // KELVADOR_SETTINGS_SETTINGS_CHECK_H_
