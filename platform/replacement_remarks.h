#pragma once

#include <string>

// The remark a replacement makes for the person running the program (FileSystem::BeginReplacement)
// when the file replaced has `other_names` more names (hard links), which keep its old content.
std::string HardLinkRemark(unsigned long other_names);
