/*
 * Writes the JSON by hand: StatsJson appends to one string, line by line, taking its values from
 * JsonString, std::to_string or literals. AppendMember escapes neither name nor value, so a caller
 * passes text that is already valid JSON. The commas follow from the order of the calls: the one
 * with `last` set must be the final member.
 */
#include "korval/web/stats_json.h"

#include <cstdio>

#include "korval/run_state.h"
#include "korval/scan/keyword_table.h"
#include "platform/cp437.h"

namespace {

void AppendMember(std::string& out, std::string_view name, std::string_view value, bool last = false) {
  out += "  \"";
  out += name;
  out += "\": ";
  out += value;
  out += last ? "\n" : ",\n";
}

}  // namespace

std::string JsonString(std::string_view cp437_text) {
  std::string out = "\"";
  for (char byte : cp437_text) {
    const char32_t c = Cp437ToUnicode(static_cast<unsigned char>(byte));
    if (c == U'"') {
      out += "\\\"";
    } else if (c == U'\\') {
      out += "\\\\";
    } else if (c < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
      out += escaped;
    } else {
      AppendUtf8(out, c);
    }
  }
  out += '"';
  return out;
}

std::string StatsJson(const RunState& state) {
  const StatTable& table = state.Stats;
  std::string out = "{\n";
  AppendMember(out, "schema", std::to_string(kStatsSchemaVersion));
  AppendMember(out, "program", "\"korval\"");
  AppendMember(out, "version", "\"" KORVAL_VERSION "\"");
  // For a name of blanks alone the search gives npos, and npos + 1 wraps to 0, so the member is an
  // empty string.
  const size_t site_end = state.SiteName.find_last_not_of(' ');
  AppendMember(out, "site", JsonString(std::string_view(state.SiteName).substr(0, site_end + 1)));
  AppendMember(out, "date", JsonString(state.Date.DateText));
  AppendMember(out, "append_run", state.Config.AppendMode ? "true" : "false");
  AppendMember(out, "lines", std::to_string(table.LineCount));
  out += "  \"keywords\": {\n";
  // Counts is used from index 1, kKeywordTable from 0: Counts[1] goes with kKeywordTable[0].
  for (int k = 1; k <= kKeywordCount; ++k) {
    out += "    ";
    out += JsonString(kKeywordTable[static_cast<size_t>(k - 1)]);
    out += ": ";
    out += std::to_string(table.Counts[static_cast<size_t>(k)]);
    out += k == kKeywordCount ? "\n" : ",\n";
  }
  out += "  },\n";
  AppendMember(out, "cd_rom_requests", std::to_string(table.CdRomRequests));
  AppendMember(out, "door_total", std::to_string(table.DoorTotal));
  AppendMember(out, "busiest_door",
               table.BusiestDoor == '\0' ? std::string("null") : JsonString(std::string(1, table.BusiestDoor)),
               /*last=*/true);
  out += "}\n";
  return out;
}
