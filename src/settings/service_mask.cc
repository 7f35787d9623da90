#include "settings/service_mask.h"

#include <cctype>

namespace kelvador {
namespace {

bool IsItemStart(std::string_view text, std::size_t at) {
  if (at == 0) return true;
  const char before = text[at - 1];
  return before == ';' || before == '?' || before == '&' || before == ' ' || before == '\t';
}

bool StartsWithIgnoringCase(std::string_view text, std::size_t at, std::string_view word) {
  if (text.size() - at < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[at + i])) != word[i]) return false;
  }
  return true;
}

// Where the value starting at `at` ends: a "{...}" value at its closing brace,
// any other at the next item separator.
std::size_t ValueEnd(std::string_view text, std::size_t at) {
  if (at < text.size() && text[at] == '{') {
    const std::size_t close = text.find('}', at);
    return close == std::string_view::npos ? text.size() : close + 1;
  }
  const std::size_t end = text.find_first_of(";& \t", at);
  return end == std::string_view::npos ? text.size() : end;
}

// Masks the password of "scheme://user:password@host...".
std::string MaskUserInfo(std::string text) {
  const std::size_t scheme_end = text.find("://");
  if (scheme_end == std::string::npos) return text;
  const std::size_t authority = scheme_end + 3;
  std::size_t authority_end = text.find_first_of("/?#", authority);
  if (authority_end == std::string::npos) authority_end = text.size();
  const std::size_t at_sign = text.rfind('@', authority_end);
  if (at_sign == std::string::npos || at_sign < authority) return text;
  const std::size_t colon = text.find(':', authority);
  if (colon == std::string::npos || colon > at_sign) return text;
  text.replace(colon + 1, at_sign - colon - 1, kMaskedSecret);
  return text;
}

}  // namespace

std::string MaskServiceSecrets(std::string_view service) {
  std::string masked;
  std::size_t at = 0;
  while (at < service.size()) {
    std::size_t value = std::string_view::npos;
    if (IsItemStart(service, at)) {
      for (std::string_view key : {std::string_view("pwd"), std::string_view("password")}) {
        std::size_t after = at + key.size();
        if (!StartsWithIgnoringCase(service, at, key)) continue;
        while (after < service.size() && service[after] == ' ') ++after;
        if (after < service.size() && service[after] == '=') {
          value = after + 1;
          while (value < service.size() && service[value] == ' ') ++value;
          break;
        }
      }
    }
    if (value == std::string_view::npos) {
      masked += service[at++];
      continue;
    }
    masked.append(service.substr(at, value - at));
    masked += kMaskedSecret;
    at = ValueEnd(service, value);
  }
  return MaskUserInfo(std::move(masked));
}

}  // namespace kelvador
