#pragma once

#include <string_view>

class Console;
class FileSystem;
struct NodeInfo;
struct RunConfig;

// The configured name with which the sysop switches a bulletin off.
constexpr std::string_view kPlaceholderName = "NONE";

// In a normal run, when any configured bulletin name is exactly "NONE" (case included), erases
// "NONE.BBS" and then "NONE.CLR" in the bulletin directory, once. An append run uses no
// configured name and erases nothing. A failing erase stops the run (StopOnIoError).
void RemovePlaceholderBulletins(Console& console, FileSystem& files, const RunConfig& config, const NodeInfo& node);
