#include "settings/service_mask.h"

#include <gtest/gtest.h>

namespace kelvador {
namespace {

TEST(ServiceMask, HidesEveryPasswordFormAndKeepsTheRest) {
  const struct {
    const char* service;
    const char* shown;
  } cases[] = {
      {"sqlite:../../Files/site.db", "sqlite:../../Files/site.db"},
      {"KTEST", "KTEST"},
      {"", ""},
      {"odbc:Driver=X;UID=u;PWD=geheim;Server=s", "odbc:Driver=X;UID=u;PWD=********;Server=s"},
      {"odbc:Driver=X;pwd = geheim", "odbc:Driver=X;pwd = ********"},
      {"odbc:Driver=X;PWD={ge;heim};Server=s", "odbc:Driver=X;PWD=********;Server=s"},
      {"odbc:Driver=X;Password=geheim", "odbc:Driver=X;Password=********"},
      {"host=h password=geheim dbname=d", "host=h password=******** dbname=d"},
      {"postgresql://u:geheim@h:5432/d", "postgresql://u:********@h:5432/d"},
      {"postgresql://u@h/d", "postgresql://u@h/d"},
      {"postgresql://h/d?user=u&password=geheim&x=1",
       "postgresql://h/d?user=u&password=********&x=1"},
      {"postgres://u:ge@heim@h/d", "postgres://u:********@h/d"},
      {"odbc:Driver=X;OLDPWD=a", "odbc:Driver=X;OLDPWD=a"},  // only whole item names count
  };
  for (const auto& test : cases) {
    EXPECT_EQ(MaskServiceSecrets(test.service), test.shown) << test.service;
  }
}

}  // namespace
}  // namespace kelvador
