/*
 * Builds a synthetic callers log one line at a time, drawing each choice from the single 64-bit
 * state in the generator. A board line advances the clock, writes the date, time and node, then
 * takes an event from a weighted table and may be turned to lower case as a whole. The short and
 * blank shapes leave before any of that. Because a draw moves the shared state, adding, removing
 * or reordering one changes what the same seed produces from there on.
 */
#include "korval/testing/callers_log_generator.h"

#include <array>
#include <cstdio>
#include <string_view>

namespace {

// Only the step addition changes the stored state; the shifts and multiplications work on the copy
// z. Unsigned arithmetic wraps, so overflow here is well defined.
uint64_t Next(CallersLogGenerator& g) {
  // splitmix64
  uint64_t z = (g.State += 0x9e3779b97f4a7c15u);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
  return z ^ (z >> 31);
}

// Gives an index from 0 to count - 1. The count must not be zero, since it is the divisor.
size_t Pick(CallersLogGenerator& g, size_t count) { return static_cast<size_t>(Next(g) % count); }

// N comes from the array's own type, so the index stays in range when entries are added or
// removed.
template <size_t N>
std::string_view PickOne(CallersLogGenerator& g, const std::array<std::string_view, N>& items) {
  return items[Pick(g, N)];
}

constexpr std::array<std::string_view, 16> kNames = {"TOM HARRIS",  "MARY JONES",  "BOB SMITH",    "SUE WILLIAMS",
                                                     "JIM BROWN",   "ANN MILLER",  "DAVE WILSON",  "LINDA MOORE",
                                                     "RICK TAYLOR", "KAREN WHITE", "STEVE MARTIN", "CAROL LEE",
                                                     "PAUL WALKER", "NANCY HALL",  "GARY ALLEN",   "DONNA YOUNG"};
constexpr std::array<std::string_view, 12> kFiles = {"FIDONEWS.TXT", "PKZ204G.EXE",  "DOOM2.ZIP",  "SFUTIL.ZIP",
                                                     "QMODEM.ZIP",   "TELIX351.ZIP", "WOLF3D.ZIP", "GIFS001.ZIP",
                                                     "ALLFILES.TXT", "NODELIST.ZIP", "TAX95.ZIP",  "SHAREW.ZIP"};
constexpr std::array<std::string_view, 10> kSpeeds = {"2400",  "9600",  "12000", "14400", "16800",
                                                      "19200", "21600", "24000", "26400", "28800"};
// There are 24 letters, with G and Q left out, so a letter's index is not its distance from A.
constexpr std::string_view kDoorLetters = "ABCDEFHIJKLMNOPRSTUVWXYZ";
constexpr std::array<std::string_view, 8> kDoorNames = {
    "Global War", "Trade Wars 2002", "Legend of the Red Dragon", "Barren Realms", "Solar Realms",
    "Usurper",    "Pimp Wars",       "Operation Overkill"};

// The width is a minimum filled with zeros: 7 at width 2 gives 07, while 1234 at width 1 is
// written whole.
void AppendNumber(std::string& out, int value, int width) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%0*d", width, value);
  out += digits;
}

using AppendRest = void (*)(CallersLogGenerator& g, std::string& out);

// One kind of event: how many lines in a thousand have it, its text, and what follows the text.
struct EventKind {
  int PerThousand;
  std::string_view Text;
  // Lambdas without captures convert to this plain function pointer, which lets the table be
  // constexpr. Null means Text is already the whole event.
  AppendRest Rest = nullptr;
};

// clang-format off
constexpr EventKind kEventKinds[] = {
    {150, "Caller: ", [](CallersLogGenerator& g, std::string& out) {
       out += PickOne(g, kNames);
       out += " at ";
       out += PickOne(g, kSpeeds);
       out += " bps";
       if (Pick(g, 3) == 0) out += " (Error Correction)";
     }},
    {15,  "Local log on by SYSOP"},
    {15,  "New user application completed"},
    {50,  "", [](CallersLogGenerator& g, std::string& out) {
       out += Pick(g, 4) == 0 ? "RIP graphics selected" : "ANSI graphics selected";
     }},
    {100, "Downloaded ", [](CallersLogGenerator& g, std::string& out) {
       out += PickOne(g, kFiles);
       if (Pick(g, 4) == 0) {
         // A batch: the host writes every file on the one line.
         for (size_t n = 2 + Pick(g, 6); n > 0; --n) {
           // The count starts at 2 to 7, so with the file already written a batch names 3 to 8.
           out += ", ";
           out += PickOne(g, kFiles);
         }
       }
     }},
    {40,  "Uploaded ", [](CallersLogGenerator& g, std::string& out) {
       out += PickOne(g, kFiles);
       out += " (";
       // Sizes run from 1000 to 90999.
       AppendNumber(out, static_cast<int>(Pick(g, 90000)) + 1000, 1);
       out += " bytes)";
     }},
    {10,  "DL failure on ", [](CallersLogGenerator& g, std::string& out) { out += PickOne(g, kFiles); }},
    {50,  "Requested ", [](CallersLogGenerator& g, std::string& out) {
       // Eight drive letters can come out, D to K.
       out += static_cast<char>('D' + Pick(g, 8));
       out += ":\\CDROM\\";
       out += PickOne(g, kFiles);
     }},
    {130, "Executed door ", [](CallersLogGenerator& g, std::string& out) {
       // One draw settles both letter and name, so a letter has the same name throughout. The
       // eight names repeat over the 24 letters: A, J and S (indexes 0, 8 and 16) are all Global
       // War.
       size_t door = Pick(g, kDoorLetters.size());
       out += kDoorLetters[door];
       out += " (";
       out += kDoorNames[door % kDoorNames.size()];
       out += ")";
     }},
    {20,  "Improper return from door ", [](CallersLogGenerator& g, std::string& out) {
       out += kDoorLetters[Pick(g, kDoorLetters.size())];
     }},
    {20,  "Entered SF-ROM"},
    {20,  "Entered SF-QUICK mail reader"},
    {10,  "Entered node chat"},
    {10,  "Requested chat with sysop"},
    {50,  "", [](CallersLogGenerator& g, std::string& out) {
       out += Pick(g, 5) == 0 ? "Read message in NON-PUBLIC area" : "Read message 1234 in PUBLIC area";
     }},
    {15,  "Sent Net-Mail to 1:234/567"},
    {15,  "Deleted message ", [](CallersLogGenerator& g, std::string& out) {
       AppendNumber(out, static_cast<int>(Pick(g, 2000)), 1);
     }},
    {10,  "", [](CallersLogGenerator& g, std::string& out) {
       out += Pick(g, 2) == 0 ? "Export of mail packet" : "Import of mail packet";
     }},
    {10,  "Denied access to file area 7"},
    {10,  "Incorrect password given"},
    {5,   "Changed password"},
    {10,  "No activity - disconnected"},
    {15,  "Dropped carrier"},
    {10,  "Left comment to sysop"},
    {5,   "Read NEWSLETTER"},
    {5,   "Filled out SFORDER questionnaire"},
    {10,  "Read bulletin no ", [](CallersLogGenerator& g, std::string& out) {
       AppendNumber(out, static_cast<int>(Pick(g, 20)) + 1, 1);
     }},
    {5,   "Read door bulletin"},
    {3,   "Read file area for sysop only"},
    {4,   "Used SFATM"},
    {4,   "Used SFTBANK"},
    {4,   "Lakota started"},
    // A long line: the host's report of a long transfer, keywords past the searched part.
    {10,  "Transfer statistics: ", [](CallersLogGenerator& g, std::string& out) {
       // There are 4 to 11 repeats. The shortest file name makes a repeat of 35 characters, so
       // even four of them add 140 and carry the line past the 79 that are searched.
       for (size_t n = 4 + Pick(g, 8); n > 0; --n) {
         out += PickOne(g, kFiles);
         out += " downloaded at 28800 bps; ";
       }
     }},
    {160, "", [](CallersLogGenerator& g, std::string& out) {
       out += Pick(g, 2) == 0 ? "Logged off normally" : "Time limit reached, logged off";
     }},
};
// clang-format on

constexpr int TotalPerThousand() {
  int total = 0;
  for (const EventKind& kind : kEventKinds) total += kind.PerThousand;
  return total;
}
// AppendEvent relies on this sum. With less than 1000, a high roll would match no kind and leave
// the line without an event; with more, the kinds at the end would come up too rarely or not at
// all. A changed weight must be balanced by another.
static_assert(TotalPerThousand() == 1000);

void AppendEvent(CallersLogGenerator& g, std::string& out) {
  // The roll is reduced by each weight it passes. A roll of 160 is not below 150, becomes 10, and
  // is below the next weight of 15, so it gives the local log on.
  size_t roll = Pick(g, 1000);
  for (const EventKind& kind : kEventKinds) {
    if (roll < static_cast<size_t>(kind.PerThousand)) {
      out += kind.Text;
      if (kind.Rest != nullptr) kind.Rest(g, out);
      return;
    }
    roll -= static_cast<size_t>(kind.PerThousand);
  }
}

}  // namespace

// The seed becomes the state as it is. Day and Minute keep their defaults, so a board log starts
// from midnight on the first.
CallersLogGenerator MakeCallersLogGenerator(uint64_t seed, bool cr_lf, LogShape shape) {
  CallersLogGenerator generator;
  generator.State = seed;
  generator.CrLf = cr_lf;
  generator.Shape = shape;
  return generator;
}

void AppendCallersLogLine(CallersLogGenerator& g, std::string& out) {
  if (g.Shape != LogShape::kBoard) {
    if (g.Shape == LogShape::kShort) {
      constexpr std::array<std::string_view, 14> kWords = {"",        "",         "",         "ANSI",     "Node 3",
                                                           "RIP ok",  "Caller",   "Import",   "x",        "12:00",
                                                           "Deleted", "Export 7", "New user", "Dropped 1"};
      const std::string_view word = PickOne(g, kWords);
      out += word;
      // The second draw happens only for words under six characters: "x" uses two draws, "Caller"
      // one.
      if (word.size() < 6 && Pick(g, 2) == 0) out += " ok!";
    }
    out += g.CrLf ? "\r\n" : "\n";
    return;
  }
  // Lines are 0 to 11 minutes apart, so time never runs backwards within a day and several lines
  // may share a minute.
  g.Minute += static_cast<int>(Pick(g, 12));
  if (g.Minute >= 24 * 60) {
    // One subtraction is enough: the largest value is 1439 + 11 = 1450, which becomes 10.
    g.Minute -= 24 * 60;
    // Day 28 is followed by day 1. The month is fixed at 12, so a long log comes back to dates it
    // has already used.
    g.Day = g.Day % 28 + 1;
  }
  // The buffer may already hold earlier lines; this offset keeps the lower-casing below to the
  // current one.
  size_t line_start = out.size();
  AppendNumber(out, 12, 2);
  out += '/';
  AppendNumber(out, g.Day, 2);
  out += "/96 ";
  AppendNumber(out, g.Minute / 60, 2);
  out += ':';
  AppendNumber(out, g.Minute % 60, 2);
  int node = static_cast<int>(Pick(g, 12)) + 1;  // nodes 9 to 12 raise "NODE 1" too
  out += Pick(g, 5) == 0 ? "  NODE " : "  Node ";
  AppendNumber(out, node, 1);
  out += "  ";
  AppendEvent(g, out);
  if (Pick(g, 40) == 0) {
    // Some hosts log a whole line in lower case.
    for (size_t i = line_start; i < out.size(); ++i) {
      // Lower-case ASCII letters lie 32 above their capitals; digits and punctuation are left
      // alone.
      if (out[i] >= 'A' && out[i] <= 'Z') out[i] = static_cast<char>(out[i] + 32);
    }
  }
  // The line end costs no draw, so one seed gives the same text with either ending.
  out += g.CrLf ? "\r\n" : "\n";
}
