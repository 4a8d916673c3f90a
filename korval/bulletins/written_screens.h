#pragma once

#include <string>
#include <vector>

struct RunState;

// The lines of one file pair, without line ends: the plain file's (.BBS) and the ANSI file's (.CLR).
struct ScreenFiles {
  std::vector<std::string> Plain;
  std::vector<std::string> Ansi;
};

// Every screen a run writes, built once after the scan; the bulletin files and the web page are
// both written from it.
struct WrittenScreens {
  // Each bulletin's pair, in the order of kBulletinTable: what its two files hold.
  std::vector<ScreenFiles> Bulletins;
  // The pairs the run leaves for callers, in order: in an append run the combined bulletin (the
  // pairs joined, as the merge joins the files), otherwise each bulletin not switched off.
  std::vector<ScreenFiles> Shown;
};

WrittenScreens BuildWrittenScreens(const RunState& state);
