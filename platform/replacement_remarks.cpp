/*
 * Words the hard-link remark around whatever count it is given.
 */
#include "platform/replacement_remarks.h"

std::string HardLinkRemark(unsigned long other_names) {
  return "it has " + std::to_string(other_names) + " other name(s) (hard links), which keep the previous content";
}
