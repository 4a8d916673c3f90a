/*
 * Builds remarks from the names and numbers given. They start in lower case and have no full stop,
 * so they can follow a path and a colon, as PathWithRemark joins them.
 */
#include "platform/replacement_remarks.h"

std::string HardLinkRemark(unsigned long other_names) {
  // The count leaves out the name being replaced: a file with three links in all is reported with
  // 2.
  return "it has " + std::to_string(other_names) + " other name(s) (hard links), which keep the previous content";
}

std::string LinkRefusal(std::string_view link) {
  return "the link " + std::string(link) + " could be changed by another user, so it is not followed";
}

std::string DirectoryRefusal(std::string_view directory) {
  return "the link leads through " + std::string(directory) +
         ", a directory another user may change, so it is not followed";
}

std::string LinkTargetRefusal(std::string_view name) {
  return "the link leads to " + std::string(name) + ", a file another user may replace, so it is not followed";
}

std::string PlacedHardLinkRemark(unsigned long other_names) {
  return "it has " + std::to_string(other_names) +
         " other name(s) (hard links) and lies in another user's directory, so it is not read";
}

std::string TooLongRemark(unsigned long long length, unsigned long long most) {
  // Shifting by 30 gives whole GiB, rounded down: 2147483648 shows as 2, 2147483647 as 1.
  return "it is " + std::to_string(length) + " bytes long, more than a callers log can be (" +
         std::to_string(most >> 30) + " GiB), so it is not read";
}

std::string HollowRemark(unsigned long long length, unsigned long long on_disk) {
  return "it is " + std::to_string(length) + " bytes long but holds " + std::to_string(on_disk) +
         " bytes on the disk (a file with holes), so it is not read";
}
