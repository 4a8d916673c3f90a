#pragma once

#include <string>
#include <vector>

#include "korval/bulletins/bulletin_rows.h"

class Console;
class FileSystem;
struct RunState;

// Every row of the general bulletin screen in the given form, without line ends.
std::vector<std::string> GeneralBulletinRows(const RunState& state, const RowForm& form);

// Writes the general bulletin's plain file (.BBS), then its ANSI file (.CLR), under the configured
// name or, in an append run, its work name; shows the ANSI notice between the two. A failing file
// operation stops the run (StopOnIoError) and the file being replaced keeps its content.
void WriteGeneralBulletin(Console& console, FileSystem& files, const RunState& state);
