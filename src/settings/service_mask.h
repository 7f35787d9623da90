#ifndef KELVADOR_SETTINGS_SERVICE_MASK_H_
#define KELVADOR_SETTINGS_SERVICE_MASK_H_

#include <string>
#include <string_view>

namespace kelvador {

// What stands in place of a secret in anything printed.
inline constexpr std::string_view kMaskedSecret = "********";

// The service text (NET8) fit to print: the value of every "PWD=" or
// "PASSWORD=" item (any letter case, in an ODBC connection string, a libpq
// keyword list or a URI query) and the password of "scheme://user:password@"
// are replaced by kMaskedSecret. Everything else stays as it is.
std::string MaskServiceSecrets(std::string_view service);

}  // namespace kelvador

#endif  // KELVADOR_SETTINGS_SERVICE_MASK_H_
