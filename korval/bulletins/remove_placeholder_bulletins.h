#pragma once

#include <string_view>

class Console;
class FileSystem;
struct Bulletin;
struct NodeInfo;
struct RunConfig;

// The configured name with which the sysop switches a bulletin off.
constexpr std::string_view kPlaceholderName = "NONE";

// Whether the sysop switched the bulletin off: its configured name is exactly "NONE" (case
// included) in a normal run. An append run uses no configured name and switches nothing off.
bool IsSwitchedOff(const RunConfig& config, const Bulletin& bulletin);

// When any bulletin is switched off (IsSwitchedOff), erases "NONE.BBS" and then "NONE.CLR" in the
// bulletin directory, once. A failing erase stops the run (StopOnIoError).
void RemovePlaceholderBulletins(Console& console, FileSystem& files, const RunConfig& config, const NodeInfo& node);
