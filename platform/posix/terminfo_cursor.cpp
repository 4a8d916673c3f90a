#include "platform/posix/terminfo_cursor.h"

#include <string_view>

// Last: it defines a macro for every capability name.
#include <term.h>

namespace {

constexpr std::string_view kPlainHide = "\x1b[?25l";
constexpr std::string_view kPlainShow = "\x1b[?25h";
constexpr int kDefaultShapeParameter = 0;
constexpr int kUnderlineShapeParameter = 3;

// The capability's text without its padding ("$<5>": delays no terminal of today needs), "" when
// the entry does not have it.
std::string WithoutPadding(const char* capability) {
  if (capability == nullptr || capability == reinterpret_cast<const char*>(-1)) return "";
  std::string text;
  for (std::string_view rest = capability; !rest.empty();) {
    const size_t padding = rest.find("$<");
    const size_t end = padding == std::string_view::npos ? std::string_view::npos : rest.find('>', padding);
    if (end == std::string_view::npos) {
      text += rest;
      break;
    }
    text += rest.substr(0, padding);
    rest.remove_prefix(end + 1);
  }
  return text;
}

std::string Capability(const char* name) { return WithoutPadding(tigetstr(const_cast<char*>(name))); }

std::string ShapeSequence(const char* set_shape, int parameter) { return WithoutPadding(tiparm(set_shape, parameter)); }

}  // namespace

CursorSequences TerminfoCursorSequences(const std::string& term) {
  if (term.empty()) return CursorSequences{};
  int status = 0;
  // No output descriptor: only the entry is read, no terminal is touched. 0 is success (OK).
  if (setupterm(term.c_str(), -1, &status) != 0) return CursorSequences{};
  CursorSequences cursor{"", "", "", ""};
  cursor.Hide = Capability("civis");
  cursor.Show = Capability("cnorm");
  // cnorm also undoes the "very visible" cursor (xterm: it stops blinking); after a plain hide, the
  // plain show is its whole inverse and leaves a cursor the user made blink as it was.
  if (cursor.Hide == kPlainHide && cursor.Show.ends_with(kPlainShow)) cursor.Show = kPlainShow;
  if (cursor.Hide.empty() || cursor.Show.empty()) cursor.Hide = cursor.Show = "";
  const char* set_shape = tigetstr(const_cast<char*>("Ss"));
  if (set_shape != nullptr && set_shape != reinterpret_cast<const char*>(-1)) {
    // Shape 0 is the shape the user chose on most terminals of the xterm kind; their entries' Se
    // names one fixed shape instead (xterm's steady block).
    cursor.DefaultShape = ShapeSequence(set_shape, kDefaultShapeParameter);
    cursor.UnderlineShape = ShapeSequence(set_shape, kUnderlineShapeParameter);
  } else {
    cursor.DefaultShape = Capability("Se");
  }
  del_curterm(cur_term);
  return cursor;
}
