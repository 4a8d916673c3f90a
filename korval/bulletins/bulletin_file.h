#pragma once

#include <string>
#include <string_view>
#include <vector>

// kPlainExtension and kAnsiExtension: the leftover sweep knows the bulletins' files too.
#include "common/leftover_sweep.h"

class Console;
class FileSystem;
struct NodeInfo;

// BulletinDirectory + base name + extension, joined as they are: the directory text ends with
// its own separator or is empty for the starting directory.
std::string BulletinPath(const NodeInfo& node, std::string_view base_name, std::string_view extension);

// Writes the rows, each ended by CR LF, to a temporary file beside `path` and renames it over
// `path` once complete. On a failure the temporary file is removed, a file already at `path`
// keeps its content, and the run stops through StopOnIoError with the DOS error number; a failed
// create says `why` after the path, when given.
void WriteBulletinFile(Console& console, FileSystem& files, const std::string& path,
                       const std::vector<std::string>& rows, std::string_view why = {});
