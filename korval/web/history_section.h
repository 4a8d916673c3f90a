#pragma once

#include <string>

#include "common/colour_scheme.h"
#include "korval/web/history.h"

// The page's section on the board over time: calls per night and per month, each node's share,
// the modem speeds by month and the doors played most, each an inline SVG chart in the sysop's
// colours (bars InteriorTotals, lines InteriorBoxes, words InteriorText, headings Header; a
// colour too dark to read on black gives way to light grey for words) hidden from assistive
// technology, and the same figures as a table with a caption and header cells. With fewer than
// two runs it says how many nights it has seen.
std::string HistorySection(const History& history, const ColourScheme& colours);
