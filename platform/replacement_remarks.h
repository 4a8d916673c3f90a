#pragma once

#include <string>
#include <string_view>

// The remarks the file system makes for the person running the program, on a name it refuses or on
// a replacement that goes ahead (the `remark` of FileSystem::OpenForReading and BeginReplacement).
// Every form says them in these words.

// The file replaced has `other_names` more names (hard links), which keep its old content.
std::string HardLinkRemark(unsigned long other_names);

// A name refused, for reading or to be replaced, for what it is.
constexpr std::string_view kDirectoryRemark = "it is a directory, not a file";
constexpr std::string_view kPipeRemark = "it is a pipe, not a file";
constexpr std::string_view kDeviceRemark = "it is a device, not a file";
// A file to be replaced that is read-only (DOS neither replaces nor erases one).
constexpr std::string_view kReadOnlyRemark = "it is read-only, so it is kept";

// A link another user could have placed or changed: `link` is its name.
std::string LinkRefusal(std::string_view link);
// A link whose way leads through `directory`, a directory another user may change.
std::string DirectoryRefusal(std::string_view directory);
// A link that leads to `name`, a file in a directory where another user may replace it.
std::string LinkTargetRefusal(std::string_view name);

// A file to be read, in a directory that is neither this user's nor root's, that its owner may have
// put there: another user's file (neither this user's nor the directory owner's), or one with
// `other_names` more names (hard links) that is not the directory owner's.
constexpr std::string_view kThirdOwnersFileRemark =
    "it belongs to neither this user nor the directory's owner, so it is not read";
std::string PlacedHardLinkRemark(unsigned long other_names);
// A pipe there that is neither this user's nor root's.
constexpr std::string_view kOthersPipeRemark = "it is another user's pipe, so it is not read";
// A file there of `length` bytes, more than the `most` any callers log holds.
std::string TooLongRemark(unsigned long long length, unsigned long long most);
// A file there of `length` bytes, far more than the `on_disk` bytes its blocks hold (holes).
std::string HollowRemark(unsigned long long length, unsigned long long on_disk);

// A file read that is not the one looked at a moment before (swapped for another meanwhile).
constexpr std::string_view kSwappedRemark = "it was swapped for another file while it was opened, so it is not read";
// A file read back by the name this run replaced, which now holds another file.
constexpr std::string_view kNotWrittenRemark = "it is not the file this run put there, so it is not read";
// A link at a replaced name that leads to no file, and cannot be followed to make one.
constexpr std::string_view kDanglingLinkRemark = "it is a link that leads to no file; the link is kept";
