#pragma once

#include <string>
#include <string_view>

struct RunState;

constexpr std::string_view kStatsFileName = "stats.json";

// The version of the file's layout, its "schema" member; docs/stats.schema.json describes it.
// Raised whenever a member changes its meaning or goes; a new member keeps the version.
constexpr int kStatsSchemaVersion = 1;

// Every figure of the run as one JSON object, UTF-8, keys in a fixed order: "schema", "program",
// "version", "site", "date", "append_run", "lines", "keywords" (each of the 84 keywords as spelled
// in the keyword table, with its count), "cd_rom_requests", "door_total" and "busiest_door" (the
// letter, or null when no door was chosen). Figures are the ones the bulletins print.
std::string StatsJson(const RunState& state);

// `text` as a JSON string, quotes included; code page 437 bytes become their Unicode characters.
std::string JsonString(std::string_view cp437_text);
