/*
 * Builds the text of one JSON object by appending to a single string. StatsJson writes the members
 * that describe the run, then passes the run's table to AppendFigures. When there is activity
 * since the last run, it fills a second table from it and sends that through the same function, so
 * both sets of figures share one layout. Site, date, keywords and door letter go through
 * JsonString first. Commas depend on the flags the callers pass, so whichever member comes last
 * must carry the flag.
 */
#include "korval/web/stats_json.h"

#include <cstdio>

#include "common/site_name.h"
#include "korval/run_state.h"
#include "korval/scan/keyword_table.h"
#include "korval/web/history.h"
#include "platform/cp437.h"

namespace {

// The value goes in as it stands, so it must already be JSON: text needs its quotes and escapes
// before it gets here.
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
    // The cast keeps a byte such as 0x81 from turning negative where char is signed.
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

namespace {

// The members "lines" to "busiest_door" of the table, each on a line of its own after `indent`;
// a comma after the last unless it ends its object.
void AppendFigures(std::string& out, const StatTable& table, std::string_view indent, bool ends_object) {
  auto member = [&](std::string_view name, const std::string& value, bool last = false) {
    out += indent;
    out += "\"";
    out += name;
    out += "\": ";
    out += value;
    out += last && ends_object ? "\n" : ",\n";
  };
  member("lines", std::to_string(table.LineCount));
  out += indent;
  out += "\"keywords\": {\n";
  // Counts are indexed from 1 and the keyword table from 0: keyword 1 takes its name from entry 0
  // and its figure from Counts[1].
  for (int k = 1; k <= kKeywordCount; ++k) {
    out += indent;
    out += "  ";
    out += JsonString(kKeywordTable[static_cast<size_t>(k - 1)]);
    out += ": ";
    out += std::to_string(table.Counts[static_cast<size_t>(k)]);
    out += k == kKeywordCount ? "\n" : ",\n";
  }
  out += indent;
  out += "},\n";
  member("cd_rom_requests", std::to_string(table.CdRomRequests));
  member("door_total", std::to_string(table.DoorTotal));
  member("busiest_door",
         table.BusiestDoor == '\0' ? std::string("null") : JsonString(std::string(1, table.BusiestDoor)),
         /*last=*/true);
}

}  // namespace

std::string StatsJson(const RunState& state, const LocalTime& generated, const Activity* since_last_run) {
  std::string out = "{\n";
  AppendMember(out, "schema", std::to_string(kStatsSchemaVersion));
  AppendMember(out, "program", "\"korval\"");
  AppendMember(out, "version", "\"" KORVAL_VERSION "\"");
  AppendMember(out, "site", JsonString(TrimmedSiteName(state.SiteName)));
  AppendMember(out, "date", JsonString(state.Date.DateText));
  AppendMember(out, "generated", "\"" + IsoTime(generated) + "\"");
  AppendMember(out, "append_run", state.Config.AppendMode ? "true" : "false");
  AppendFigures(out, state.Stats, "  ", /*ends_object=*/false);
  if (since_last_run == nullptr) {
    AppendMember(out, "since_last_run", "null", /*last=*/true);
  } else {
    // Shaped as the run's own figures: the sums and the busiest door of what the log gained.
    StatTable gained;
    gained.LineCount = since_last_run->Lines;
    gained.Counts = since_last_run->Counts;
    for (int k = kKeywordFirstCdRom; k <= kKeywordLastCdRom; ++k) gained.CdRomRequests += gained.Counts[k];
    for (int k = kKeywordFirstDoor; k <= kKeywordLastDoor; ++k) gained.DoorTotal += gained.Counts[k];
    // Called only once the counts are in the table it chooses from.
    PickBusiestDoor(gained);
    out += "  \"since_last_run\": {\n";
    AppendFigures(out, gained, "    ", /*ends_object=*/true);
    out += "  }\n";
  }
  out += "}\n";
  return out;
}
