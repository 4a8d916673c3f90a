#pragma once

#include <string>
#include <string_view>

#include "korval/web/history.h"
#include "korval/web/strict_json.h"

// history.json: the history as one JSON object, UTF-8, one record a line (docs/history.schema.json).
std::string HistoryJson(const History& history);

// What is wrong with a history.json, and where: the place of the value (or of the object that
// lacks a member), the member's path ("runs[3].log.keywords.\"NODE 5\""; "" for the file as a
// whole) and what is wrong.
struct HistoryProblem {
  JsonPlace Place;
  std::string Field;
  std::string What;
};

// "line 3, column 17: runs[0].kind: ...", for the report.
std::string HistoryProblemText(const HistoryProblem& problem);

// Reads history.json as HistoryJson writes it, strictly: every member there and none else, every
// figure a whole number of 0 or more, dates the calendar has, each list in order. False with the
// first problem found; `history` is then not to be used.
bool ReadHistoryJson(std::string_view text, History& history, HistoryProblem& problem);
