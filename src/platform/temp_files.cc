/*
 * Builds and recognises temporary file names. TempFileStem writes the folder prefix, the base, the
 * marker, the process number and the kind, and RandomNameCharacters adds the six-character end.
 * IsTempFileName parses a bare name back in the same order and accepts only what those two can
 * produce.
 */
#include "platform/temp_files.h"

#include "platform/paths.h"

namespace kelvador {
namespace {

constexpr std::string_view kMarker = ".kelvador-";
// Cutting the base bounds the name: 1 + 100 + 10 + 10 digits + 1 + 4 + 6 stays far below 255
// bytes.
constexpr std::size_t kMaxBaseInName = 100;
constexpr std::size_t kRandomCharacters = 6;
// The most digits a 32-bit process number has, as in 4294967295.
constexpr std::size_t kMaxPidDigits = 10;

constexpr std::string_view kRandomAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsRandomCharacter(char c) { return kRandomAlphabet.find(c) != std::string_view::npos; }

}  // namespace

std::string RandomNameCharacters(const std::array<unsigned char, 6>& bytes) {
  std::string characters;
  // Each byte picks a character modulo 62: byte 0 gives 'A', 61 gives '9', 62 gives 'A' again.
  for (unsigned char byte : bytes) characters += kRandomAlphabet[byte % kRandomAlphabet.size()];
  return characters;
}

std::string TempFileStem(std::string_view folder, std::string_view base, std::string_view kind,
                         std::uint32_t pid) {
  std::string name = FolderPrefix(folder);
  name += '.';
  name += base.substr(0, kMaxBaseInName);
  name += kMarker;
  name += std::to_string(pid);
  name += '-';
  name += kind;
  return name;
}

bool IsTempFileName(std::string_view name) {
  // ".<base>" + marker + digits + "-" + kind + 6 random characters.
  if (name.size() < 2 || name[0] != '.') return false;
  // The last marker counts, so a base that itself contains ".kelvador-" still parses.
  const std::size_t marker = name.rfind(kMarker);
  if (marker == std::string_view::npos || marker == 0) return false;
  std::string_view rest = name.substr(marker + kMarker.size());
  std::size_t digits = 0;
  while (digits < rest.size() && IsDigit(rest[digits])) ++digits;
  // std::to_string never writes a leading zero, so "0123" cannot come from TempFileStem.
  if (digits == 0 || digits > kMaxPidDigits || rest[0] == '0') return false;
  if (digits == rest.size() || rest[digits] != '-') return false;
  rest.remove_prefix(digits + 1);
  // For ".log.kelvador-4321-run-aB3xY9" the rest is "run-aB3xY9": it must be exactly the kind
  // followed by six alphabet characters.
  for (std::string_view kind : {kNewContentKind, kSortedRunKind}) {
    if (rest.size() != kind.size() + kRandomCharacters || rest.substr(0, kind.size()) != kind) {
      continue;
    }
    bool random = true;
    for (char c : rest.substr(kind.size())) random = random && IsRandomCharacter(c);
    if (random) return true;
  }
  return false;
}

}  // namespace kelvador
