#include "korval/bulletins/bulletin_notice.h"

#include "platform/console.h"

void ShowBulletinNotice(Console& console, int colour, int row, std::string_view text) {
  console.SetColour(colour);
  console.MoveTo(kNoticeColumn, row);
  console.Write(text);
}
