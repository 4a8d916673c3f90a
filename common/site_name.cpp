/*
 * Converts the UTF-8 name before fitting it, so the width counts code page 437 bytes.
 */
#include "common/site_name.h"

#include "platform/cp437.h"
#include "platform/environment.h"

std::string FitSiteName(std::string name) {
  name.resize(kSiteNameWidth, ' ');
  return name;
}

std::string ReadSiteName(Environment& environment) {
  return FitSiteName(Utf8ToCp437(environment.Variable("KORVAL_SITENAME").value_or("")));
}
