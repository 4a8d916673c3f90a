#pragma once

#include <string>
#include <string_view>

// The remark a replacement makes for the person running the program (FileSystem::BeginReplacement)
// when the file replaced has `other_names` more names (hard links), which keep its old content.
std::string HardLinkRemark(unsigned long other_names);

// The remarks of a name refused for reading (FileSystem::OpenForReading) for what it is.
constexpr std::string_view kDirectoryRemark = "it is a directory, not a file";
constexpr std::string_view kDeviceRemark = "it is a device, not a file";
