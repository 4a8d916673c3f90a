#pragma once

#include <string>
#include <vector>

#include "korval/bulletins/written_screens.h"
#include "platform/screen.h"

// One screen of the web page: rows of cells, each a code page 437 byte and its colour.
struct PageScreen {
  std::vector<std::vector<Cell>> Rows;
};

// The screens a bulletin file pair shows a caller: each row's bytes are those of the plain file's
// line and each cell's colour is the one the ANSI file's line draws in that column
// (DrawAnsiRows). A form feed starts a new screen, as the BBS host clears the screen for it; the
// lines that hold only the host's control bytes (lead-in and trailer) are no rows.
std::vector<PageScreen> ScreensOfFiles(const std::vector<std::string>& plain_lines,
                                       const std::vector<std::string>& ansi_lines);

// The screens of file pairs one after the other, each pair's as ScreensOfFiles draws them.
std::vector<PageScreen> ScreensOfFilePairs(const std::vector<ScreenFiles>& pairs);
