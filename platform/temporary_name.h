#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Every file the programs write is first written in full under a temporary name in the directory
// of the file it replaces, then renamed over that file, so a failure never leaves a half-written
// file under its name. A temporary name is a DOS 8.3 name of its own pattern: "~KV", five letters
// or digits drawn at random for each file, ".TMP" (for example "~KV7Q2ZD.TMP"). No bulletin, colour
// file or host file has such a name.
constexpr std::string_view kTemporaryPrefix = "~KV";
constexpr std::string_view kTemporaryExtension = ".TMP";
constexpr size_t kTemporaryRandomLength = 5;

// The temporary name that a random number picks (its low bits, five base-36 digits).
std::string TemporaryName(uint64_t random);
// True for a name of the temporary pattern, matched ignoring case.
bool IsTemporaryName(std::string_view name);
// True for a path whose last name (after "/", "\\" or a drive) is a temporary name.
bool IsTemporaryPath(std::string_view path);
