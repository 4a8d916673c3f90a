#pragma once

#include <string>

#include "korval/run_state.h"

constexpr std::string_view kNodeFileName = "SFNODE.DAT";
constexpr size_t kNodeRecordSize = 512;
constexpr size_t kLogDirectoryOffset = 18;
constexpr size_t kBulletinDirectoryOffset = 47;

// Takes LogDirectory and BulletinDirectory (a length byte, then that many characters) from the
// first 512-byte record of SFNODE.DAT.
NodeInfo NodeInfoFromRecord(std::string_view record);

class Environment;

// SFNODE.DAT as a report names it: in the host's directory (SFPATH, "C:\SF\SFNODE.DAT"), or bare
// when SFPATH is unset or empty.
std::string NodeFilePath(Environment& environment);

// Reads SFNODE.DAT in the current directory into state.Node and brings the site name
// (KORVAL_SITENAME) to 30 characters. A file that cannot be opened is a fatal stop; one shorter
// than a record stops the run with I/O error 100.
void ReadNodeInfo(KorvalSeams& seams, RunState& state);

// Remembers the start directory, changes to the host's directory named by SFPATH (unset or empty:
// stays), reads the node file there and changes back. A directory change that fails stops the run
// with its I/O error (15 invalid drive, 3 path not found).
void VisitHostDirectory(KorvalSeams& seams, RunState& state);
