/*
 * Puts a notice on the console by setting its colour, then the position, then writing the text.
 */
#include "korval/bulletins/bulletin_notice.h"

#include "platform/console.h"

namespace {

constexpr int kNoticeColumn = 2;

}  // namespace

void ShowNotice(Console& console, const Notice& notice) {
  console.SetColour(notice.Colour);
  console.MoveTo(kNoticeColumn, notice.Row);
  console.Write(notice.Text);
}
