#pragma once

#include <string>
#include <vector>

#include "korval/bulletins/bulletin_rows.h"

class Console;
class FileSystem;
struct RunState;

// Every row of the door bulletin screen in the given form, without line ends.
std::vector<std::string> DoorBulletinRows(const RunState& state, const RowForm& form);

// Writes the door bulletin's plain file (.BBS), then its ANSI file (.CLR), under the configured
// name or, in an append run, its work name. A failing file operation stops the
// run (StopOnIoError) and the file being replaced keeps its content.
void WriteDoorBulletin(Console& console, FileSystem& files, const RunState& state);
