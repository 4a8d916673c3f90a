/*
 * Makes up a bulletin board's callers log, one line per call, from a seeded pseudo-random
 * sequence. Every choice is drawn from the generator's State, so the order of the draws is part of
 * the output: one draw added, removed or moved changes the text that follows for the same seed.
 * The generator also carries the clock from line to line. A caller makes one generator and appends
 * lines until the log is long enough.
 */
#include "bench/callers_log_generator.h"

#include <array>
#include <cstdio>
#include <string_view>

namespace {

// State moves on before it is mixed, so a seed of 0 works like any other; the unsigned arithmetic
// is meant to wrap at 64 bits.
uint64_t Next(CallersLogGenerator& g) {
  // splitmix64
  uint64_t z = (g.State += 0x9e3779b97f4a7c15u);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
  return z ^ (z >> 31);
}

// Gives 0 to count - 1, so count must not be 0.
size_t Pick(CallersLogGenerator& g, size_t count) { return static_cast<size_t>(Next(g) % count); }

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
// 24 letters, G and Q left out; AppendEvent maps them onto the eight door names by remainder.
constexpr std::string_view kDoorLetters = "ABCDEFHIJKLMNOPRSTUVWXYZ";
constexpr std::array<std::string_view, 8> kDoorNames = {
    "Global War", "Trade Wars 2002", "Legend of the Red Dragon", "Barren Realms", "Solar Realms",
    "Usurper",    "Pimp Wars",       "Operation Overkill"};

// The width is a minimum filled with zeros: 7 at width 2 gives 07, and width 1 adds none.
void AppendNumber(std::string& out, int value, int width) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%0*d", width, value);
  out += digits;
}

// One roll of 0 to 999 chooses the event, and each bound is the running total of the shares so
// far: roll < 165 after roll < 150 gives local log-ons 15 lines in 1,000. The tests must stay in
// rising order, and raising one bound takes from the next event unless the later bounds move too.
void AppendEvent(CallersLogGenerator& g, std::string& out) {
  size_t roll = Pick(g, 1000);
  if (roll < 150) {
    out += "Caller: ";
    out += PickOne(g, kNames);
    out += " at ";
    out += PickOne(g, kSpeeds);
    out += " bps";
    if (Pick(g, 3) == 0) out += " (Error Correction)";
  } else if (roll < 165) {
    out += "Local log on by SYSOP";
  } else if (roll < 180) {
    out += "New user application completed";
  } else if (roll < 230) {
    out += Pick(g, 4) == 0 ? "RIP graphics selected" : "ANSI graphics selected";
  } else if (roll < 330) {
    out += "Downloaded ";
    out += PickOne(g, kFiles);
    // Pick(g, 6) gives 0 to 5, so 2 to 7 names follow the first, and a name may repeat.
    if (Pick(g, 4) == 0) {
      // A batch: the host writes every file on the one line.
      for (size_t n = 2 + Pick(g, 6); n > 0; --n) {
        out += ", ";
        out += PickOne(g, kFiles);
      }
    }
  } else if (roll < 370) {
    out += "Uploaded ";
    out += PickOne(g, kFiles);
    out += " (";
    AppendNumber(out, static_cast<int>(Pick(g, 90000)) + 1000, 1);
    out += " bytes)";
  } else if (roll < 380) {
    out += "DL failure on ";
    out += PickOne(g, kFiles);
  } else if (roll < 430) {
    out += "Requested ";
    out += static_cast<char>('D' + Pick(g, 8));
    out += ":\\CDROM\\";
    out += PickOne(g, kFiles);
  } else if (roll < 560) {
    // The index is kept so that a letter has the same door name on every line: A, J and S (0, 8
    // and 16) all give Global War.
    size_t door = Pick(g, kDoorLetters.size());
    out += "Executed door ";
    out += kDoorLetters[door];
    out += " (";
    out += kDoorNames[door % kDoorNames.size()];
    out += ")";
  } else if (roll < 580) {
    out += "Improper return from door ";
    out += kDoorLetters[Pick(g, kDoorLetters.size())];
  } else if (roll < 600) {
    out += "Entered SF-ROM";
  } else if (roll < 620) {
    out += "Entered SF-QUICK mail reader";
  } else if (roll < 630) {
    out += "Entered node chat";
  } else if (roll < 640) {
    out += "Requested chat with sysop";
  } else if (roll < 690) {
    out += Pick(g, 5) == 0 ? "Read message in NON-PUBLIC area" : "Read message 1234 in PUBLIC area";
  } else if (roll < 705) {
    out += "Sent Net-Mail to 1:234/567";
  } else if (roll < 720) {
    out += "Deleted message ";
    AppendNumber(out, static_cast<int>(Pick(g, 2000)), 1);
  } else if (roll < 730) {
    out += Pick(g, 2) == 0 ? "Export of mail packet" : "Import of mail packet";
  } else if (roll < 740) {
    out += "Denied access to file area 7";
  } else if (roll < 750) {
    out += "Incorrect password given";
  } else if (roll < 755) {
    out += "Changed password";
  } else if (roll < 765) {
    out += "No activity - disconnected";
  } else if (roll < 780) {
    out += "Dropped carrier";
  } else if (roll < 790) {
    out += "Left comment to sysop";
  } else if (roll < 795) {
    out += "Read NEWSLETTER";
  } else if (roll < 800) {
    out += "Filled out SFORDER questionnaire";
  } else if (roll < 810) {
    out += "Read bulletin no ";
    AppendNumber(out, static_cast<int>(Pick(g, 20)) + 1, 1);
  } else if (roll < 815) {
    out += "Read door bulletin";
  } else if (roll < 818) {
    out += "Read file area for sysop only";
  } else if (roll < 822) {
    out += "Used SFATM";
  } else if (roll < 826) {
    out += "Used SFTBANK";
  } else if (roll < 830) {
    out += "Lakota started";
  } else if (roll < 840) {
    // A long line: the host's report of a long transfer, keywords past the searched part.
    out += "Transfer statistics: ";
    // 4 to 11 entries of at least 35 characters (9 of name, 26 of text), so with its heading this
    // event takes 161 characters or more.
    for (size_t n = 4 + Pick(g, 8); n > 0; --n) {
      out += PickOne(g, kFiles);
      out += " downloaded at 28800 bps; ";
    }
  } else {
    out += Pick(g, 2) == 0 ? "Logged off normally" : "Time limit reached, logged off";
  }
}

}  // namespace

CallersLogGenerator MakeCallersLogGenerator(uint64_t seed, bool cr_lf) {
  CallersLogGenerator generator;
  generator.State = seed;
  generator.CrLf = cr_lf;
  return generator;
}

void AppendCallersLogLine(CallersLogGenerator& g, std::string& out) {
  // At most 11 minutes pass, so one subtraction is enough at midnight: 1439 + 11 = 1450 becomes
  // 10.
  g.Minute += static_cast<int>(Pick(g, 12));
  if (g.Minute >= 24 * 60) {
    g.Minute -= 24 * 60;
    // Day 28 is followed by day 1 while the month in the text stays 12, so a long log returns to
    // earlier dates.
    g.Day = g.Day % 28 + 1;
  }
  // The text may already hold earlier lines, and the lower-casing below must leave them alone.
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
      if (out[i] >= 'A' && out[i] <= 'Z') out[i] = static_cast<char>(out[i] + 32);
    }
  }
  out += g.CrLf ? "\r\n" : "\n";
}
