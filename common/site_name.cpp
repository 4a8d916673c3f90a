/*
 * Reads the BBS name into a fixed-width field and strips its padding again.
 */
#include "common/site_name.h"

#include "platform/cp437.h"
#include "platform/environment.h"

std::string FitSiteName(std::string name) {
  name.resize(kSiteNameWidth, ' ');
  return name;
}

std::string ReadSiteName(Environment& environment) {
  // Converted first, so the 30 counts one-byte glyphs and the cut cannot split a UTF-8 sequence.
  return FitSiteName(Utf8ToCp437(environment.Variable("KORVAL_SITENAME").value_or("")));
}

std::string_view TrimmedSiteName(std::string_view site_name) {
  const size_t end = site_name.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view() : site_name.substr(0, end + 1);
}
