#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

class Console;
class FileSystem;
struct NodeInfo;
struct RunConfig;

// The four bulletins, in the order a run writes them.
enum class Bulletin { kModem, kGeneral, kMessage, kDoor };
constexpr int kBulletinCount = 4;
constexpr std::array<Bulletin, kBulletinCount> kAllBulletins = {Bulletin::kModem, Bulletin::kGeneral,
                                                                Bulletin::kMessage, Bulletin::kDoor};

constexpr std::string_view kPlainExtension = ".BBS";
constexpr std::string_view kAnsiExtension = ".CLR";

// The base name the sysop configured for a bulletin.
const std::string& ConfiguredName(const RunConfig& config, Bulletin bulletin);
// The work name an append run writes a bulletin under, "Temp1" to "Temp4".
std::string_view WorkName(Bulletin bulletin);
// The base name a bulletin is written under in this run: the work name in an append run, the
// configured name (used unchanged, even when empty) otherwise.
std::string_view BulletinBaseName(const RunConfig& config, Bulletin bulletin);

// BulletinDirectory + base name + extension, joined as they are: the directory text ends with
// its own separator or is empty for the starting directory.
std::string BulletinPath(const NodeInfo& node, std::string_view base_name, std::string_view extension);

// Writes the rows, each ended by CR LF, to a temporary file beside `path` and renames it over
// `path` once complete. On a failure the temporary file is removed, a file already at `path`
// keeps its content, and the run stops through StopOnIoError with the DOS error number.
void WriteBulletinFile(Console& console, FileSystem& files, const std::string& path,
                       const std::vector<std::string>& rows);
