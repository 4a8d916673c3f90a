#pragma once

#include <string>
#include <vector>

#include "korval/bulletins/bulletin_rows.h"

class Console;
class FileSystem;
struct RunState;

// Every row of the modem bulletin screen in the given form, without line ends.
std::vector<std::string> ModemBulletinRows(const RunState& state, const RowForm& form);

// Writes the modem bulletin's plain file (.BBS), then its ANSI file (.CLR), under the configured
// name or, in an append run, its work name; shows the ASCII notice first. A failing file
// operation stops the run (StopOnIoError) and the file being replaced keeps its content.
void WriteModemBulletin(Console& console, FileSystem& files, const RunState& state);
