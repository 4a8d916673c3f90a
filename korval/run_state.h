#pragma once

#include <string>

#include "common/colour_scheme.h"
#include "common/date_stamp.h"
#include "korval/node_info.h"
#include "korval/run_config.h"
#include "korval/scan/stat_table.h"

class Clock;
class Console;
class Environment;
class FileSystem;
class Speaker;

// All state of one KORVAL run; each record is filled by one step and only read afterwards.
struct RunState {
  RunConfig Config;
  DateStamp Date;
  ColourScheme Colours;
  NodeInfo Node;
  std::string SiteName;
  StatTable Stats;
  bool CursorHidden = false;  // between HideCursor and RestoreCursor
};

// The platform seams a KORVAL run uses.
struct KorvalSeams {
  ::Console& Console;
  ::Speaker& Speaker;
  FileSystem& Files;
  ::Clock& Clock;
  ::Environment& Environment;
};
