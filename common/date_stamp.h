#pragma once

#include <string>

#include "platform/clock.h"

// The run's date as month, day and two-digit year joined by a separator: 8 characters.
struct DateStamp {
  std::string DateText;
};

// Reads the system date once and builds the date text, for example 03-05-96.
void BuildDateStamp(Clock& clock, char separator, DateStamp& stamp);
