#pragma once

#include <string>

#include "korval/web/history.h"

// history.csv, for a spreadsheet: a header row, then one row for each month and night the history
// has folded and one for each run it keeps, oldest first, with the same figures as history.json:
// what the log gained in that time (lines, then the 84 keywords), and for a run its kind and the
// log it read. Fields are separated by commas, text is quoted, rows end in CR LF.
std::string HistoryCsv(const History& history);
