#include "common/date_stamp.h"

namespace {

std::string TwoDigits(int value) {
  std::string text = std::to_string(value);
  if (text.size() == 1) text.insert(0, 1, '0');
  return text;
}

}  // namespace

void BuildDateStamp(Clock& clock, char separator, DateStamp& stamp) {
  CalendarDate today = clock.Today();
  std::string year = std::to_string(today.Year);
  // The year loses its first two characters: 1996 gives 96, 2005 gives 05.
  year.erase(0, 2);
  stamp.DateText = TwoDigits(today.Month) + separator + TwoDigits(today.Day) + separator + year;
}
