#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class FileSystem;

// The eight elements of a bulletin screen that have a colour of their own, in the order of the
// lines of STATCOL.CFG.
enum class ColourRole {
  ExteriorBox,
  Header,
  InteriorBoxes,
  BbsTitle,
  BbsName,
  Date,
  InteriorText,
  InteriorTotals,
};
constexpr int kColourRoleCount = 8;

// The role's place in role order, 0 to 7, as an index into the per-role arrays.
constexpr size_t RoleIndex(ColourRole role) { return static_cast<size_t>(role); }

// The prompt label of each role in the colour set-up utility, for example "[EXTERIOR BOX]".
std::string_view ColourRoleLabel(ColourRole role);

// The ANSI sequence that gives PC colour number 1 to 15 on a caller's terminal; "" for any other.
std::string_view AnsiColourSequence(int colour_number);

// One colour number (0 to 255, as read) and its ANSI sequence per role, in role order.
struct ColourScheme {
  std::array<uint8_t, kColourRoleCount> Numbers{};
  std::array<std::string, kColourRoleCount> Sequences{};
  const std::string& Sequence(ColourRole role) const { return Sequences[RoleIndex(role)]; }
};

constexpr std::string_view kColourFileName = "STATCOL.CFG";

enum class ColourFileResult { kLoaded, kNotFound };

// Reads STATCOL.CFG from the current directory into the scheme. Each value: bytes of code 32 or
// less are skipped (line ends included), then a decimal word with an optional sign is taken, its
// low 8 bits kept and the rest of the line dropped; the end of the file gives 0. kNotFound when
// the file cannot be opened, with the open's error in `dos_error` and the file system's remark on
// it in `remark`; any other failure (a word that is no integer: 106) is returned in `dos_error`
// too, together with the operation that failed.
ColourFileResult LoadColourFile(FileSystem& files, ColourScheme& scheme, int& dos_error, std::string& operation,
                                std::string& remark);

// Parses one word of STATCOL.CFG as a decimal integer with an optional sign and gives its low
// 8 bits; false when the word is no integer (or does not fit in 64 bits).
bool ParseColourWord(std::string_view word, uint8_t& colour_number);
