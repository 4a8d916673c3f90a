#pragma once

#include <string>
#include <string_view>

#include "platform/clock.h"

struct Activity;
struct RunState;

constexpr std::string_view kStatsFileName = "stats.json";

// The version of the file's layout, its "schema" member; docs/stats.schema.json describes it.
// Raised whenever a member changes its meaning or goes, or a member is added.
constexpr int kStatsSchemaVersion = 2;

// Every figure of the run as one JSON object, UTF-8, keys in a fixed order: "schema", "program",
// "version", "site", "date", "generated" (the run's time with its offset), "append_run", "lines",
// "keywords" (each of the 84 keywords as spelled in the keyword table, with its count),
// "cd_rom_requests", "door_total", "busiest_door" (the letter, or null when no door was chosen),
// and "since_last_run": what the log gained since the history's last run, in the same members from
// "lines" to "busiest_door", or null (the first run, or no history to read). Figures are the ones
// the bulletins print.
std::string StatsJson(const RunState& state, const LocalTime& generated, const Activity* since_last_run);

// `text` as a JSON string, quotes included; code page 437 bytes become their Unicode characters.
std::string JsonString(std::string_view cp437_text);
