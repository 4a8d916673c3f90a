/*
 * Warns on the top row while the window is too small and puts the preview back once it fits.
 */
#include "korcolor/window_size_notice.h"

#include "korcolor/draw_preview.h"
#include "platform/console.h"
#include "platform/pc_colours.h"
#include "platform/screen.h"

namespace {

constexpr int kNoticeColour = kLightMagenta;  // as every warning

}  // namespace

std::string WindowSizeNotice(int columns, int rows) {
  return "Window Is " + std::to_string(columns) + "x" + std::to_string(rows) + ", KORCOLOR Needs 80x25";
}

bool FollowWindowSize(Console& console, const ColourChoice& choice, bool shown) {
  int columns = kScreenColumns;
  int rows = kScreenRows;
  console.WindowSize(columns, rows);
  if (columns >= kScreenColumns && rows >= kScreenRows) {
    // Without a notice to clear, the screen is left untouched.
    if (shown) DrawPreview(console, choice);
    return false;
  }
  std::string notice = WindowSizeNotice(columns, rows);
  // Padding to the full width clears the rest of the row: the 37 characters for 40x10 gain 43
  // blanks.
  notice.resize(kScreenColumns, ' ');
  console.SetColour(kNoticeColour);
  console.MoveTo(1, 1);
  console.Write(notice);
  return true;
}
