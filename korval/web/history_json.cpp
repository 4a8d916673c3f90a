/*
 * Writes a history as JSON text and reads such text back strictly. HistoryJson builds the text by
 * hand, one record a line, with small helpers for dates, keyword figures and fingerprints.
 * ReadHistoryJson first has ReadStrictJson make a tree of nodes, then walks the tree with Check,
 * whose methods each test one kind of value, store it and return false at the first problem.
 * Writer and reader must agree on member names, text forms and the schema version, so a change to
 * one needs the same change in the other.
 */
#include "korval/web/history_json.h"

#include <cstdio>
#include <initializer_list>

#include "korval/web/calendar_days.h"
#include "korval/web/stats_json.h"

namespace {

// Pads with zeros to the ten characters that Check::Date asks for: year 2027, month 1, day 3 gives
// 2027-01-03.
std::string DateText(const CalendarDate& date) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.Year, date.Month, date.Day);
  return text;
}

// Seven characters, as Check::Month expects them: 2027 and 1 give 2027-01.
std::string MonthText(int year, int month) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d", year, month);
  return text;
}

// Keyword numbers run from 1 while the table's places run from 0, so counts[k] goes with
// kKeywordTable[k - 1]. counts[0] belongs to no keyword and is not written. Keywords with a figure
// of 0 are written too, since the reader wants the full set.
void AppendKeywords(std::string& out, const KeywordCounts& counts) {
  out += "\"keywords\": {";
  for (int k = 1; k <= kKeywordCount; ++k) {
    if (k > 1) out += ", ";
    out += JsonString(kKeywordTable[static_cast<size_t>(k - 1)]);
    out += ": ";
    out += std::to_string(counts[static_cast<size_t>(k)]);
  }
  out += '}';
}

void AppendActivity(std::string& out, const Activity& activity) {
  out += "{\"lines\": " + std::to_string(activity.Lines) + ", ";
  AppendKeywords(out, activity.Counts);
  out += '}';
}

// Sixteen lower-case digits with leading zeros, the one form Check::Run accepts: 0xabc becomes
// 0000000000000abc.
std::string FingerprintText(uint64_t fingerprint) {
  char text[24];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(fingerprint));
  return text;
}

// Reading: each check names the member's path and the place of its value.
struct Check {
  // Refers to the caller's problem, so a Check must not outlive it.
  HistoryProblem& Problem;

  // Returns false whatever it is given, so a check can record its problem and leave in one
  // statement. Callers stop at the first false, or a later problem would overwrite this one.
  bool Fail(const JsonNode& at, const std::string& field, std::string what) {
    Problem = HistoryProblem{at.Place, field, std::move(what)};
    return false;
  }

  bool Kind(const JsonNode& node, const std::string& field, JsonNode::Kind kind) {
    if (node.Type == kind) return true;
    return Fail(
        node, field,
        std::string("expected ") + std::string(JsonKindName(kind)) + ", found " + std::string(JsonKindName(node.Type)));
  }

  // An object with exactly these members.
  bool Members(const JsonNode& node, const std::string& field, std::initializer_list<std::string_view> names) {
    // Unknown members are looked for before missing ones, so a misspelt name is reported as the
    // member that does not belong. After true, Find gives a node for each name in the list, which
    // is why callers dereference its result without a test.
    if (!Kind(node, field, JsonNode::Kind::kObject)) return false;
    for (const auto& [name, value] : node.Members) {
      bool known = false;
      for (std::string_view wanted : names) known = known || name == wanted;
      if (!known) return Fail(value, Path(field, name), "a member this file does not have");
    }
    for (std::string_view wanted : names) {
      if (node.Find(wanted) == nullptr)
        return Fail(node, field, "the member \"" + std::string(wanted) + "\" is missing");
    }
    return true;
  }

  static std::string Path(const std::string& field, std::string_view name) {
    // The root has an empty path, so its members are named without a leading dot: "schema", but
    // "runs[0].kind".
    return field.empty() ? std::string(name) : field + "." + std::string(name);
  }

  bool Count(const JsonNode& node, const std::string& field, int64_t& count) {
    if (!Kind(node, field, JsonNode::Kind::kInteger)) return false;
    // Zero is a valid figure. The target is written only once both checks have passed.
    if (node.Integer < 0) return Fail(node, field, "a figure below 0");
    count = node.Integer;
    return true;
  }

  bool Keywords(const JsonNode& node, const std::string& field, KeywordCounts& counts) {
    if (!Kind(node, field, JsonNode::Kind::kObject)) return false;
    // Clearing first leaves counts[0], which no keyword sets, at 0.
    counts = KeywordCounts{};
    // A figure of 0 is valid, so the counts alone cannot tell a keyword that is missing from one
    // that never occurred; this array can.
    std::array<bool, kKeywordCount + 1> seen{};
    for (const auto& [name, value] : node.Members) {
      const int k = KeywordNumber(name);
      // The name is quoted in the path because keywords can hold spaces and backslashes.
      const std::string path = field + "." + JsonString(name);
      if (k == 0) return Fail(value, path, "not one of the 84 keywords");
      seen[static_cast<size_t>(k)] = true;
      if (!Count(value, path, counts[static_cast<size_t>(k)])) return false;
    }
    for (int k = 1; k <= kKeywordCount; ++k) {
      if (!seen[static_cast<size_t>(k)]) {
        return Fail(node, field,
                    "the keyword " + JsonString(kKeywordTable[static_cast<size_t>(k - 1)]) + " is missing");
      }
    }
    return true;
  }

  // Gives the keyword's number from 1, or 0 for a name that is not in the table. The match is
  // exact, leading spaces included, as in " PUBLIC".
  static int KeywordNumber(std::string_view name) {
    for (int k = 1; k <= kKeywordCount; ++k) {
      if (kKeywordTable[static_cast<size_t>(k - 1)] == name) return k;
    }
    return 0;
  }

  bool ActivityOf(const JsonNode& node, const std::string& field, Activity& activity) {
    // The order matters: Members has to succeed before the two Find results may be dereferenced,
    // and && stops at the first false.
    return Members(node, field, {"lines", "keywords"}) &&
           Count(*node.Find("lines"), field + ".lines", activity.Lines) &&
           Keywords(*node.Find("keywords"), field + ".keywords", activity.Counts);
  }

  // Digits at `text[at]` for `count` characters, as a number.
  static bool Digits(std::string_view text, size_t at, size_t count, int& value) {
    // Takes digits only, no sign or space, and fails if the text ends too soon. For "2027" the
    // value goes 2, 20, 202, 2027. On failure it holds what was read up to then, so callers drop
    // it.
    value = 0;
    for (size_t i = at; i < at + count; ++i) {
      if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
      value = value * 10 + (text[i] - '0');
    }
    return true;
  }

  bool Date(const JsonNode& node, const std::string& field, CalendarDate& date) {
    if (!Kind(node, field, JsonNode::Kind::kString)) return false;
    const std::string& t = node.Text;
    // The length is tested first, so the fixed places after it lie inside the text. The calendar
    // check comes last because it needs all three numbers: 2026-02-30 has the right shape and
    // still fails.
    if (t.size() != 10 || t[4] != '-' || t[7] != '-' || !Digits(t, 0, 4, date.Year) || !Digits(t, 5, 2, date.Month) ||
        !Digits(t, 8, 2, date.Day) || !IsCalendarDate(date)) {
      return Fail(node, field, "expected a date the calendar has, as 2027-01-03");
    }
    return true;
  }

  bool Month(const JsonNode& node, const std::string& field, int& year, int& month) {
    if (!Kind(node, field, JsonNode::Kind::kString)) return false;
    const std::string& t = node.Text;
    // The month is checked through its first day, which each real month has; 2027-13 fails here.
    if (t.size() != 7 || t[4] != '-' || !Digits(t, 0, 4, year) || !Digits(t, 5, 2, month) ||
        !IsCalendarDate({year, month, 1})) {
      return Fail(node, field, "expected a month, as 2027-01");
    }
    return true;
  }

  bool Time(const JsonNode& node, const std::string& field, LocalTime& time) {
    if (!Kind(node, field, JsonNode::Kind::kString)) return false;
    const std::string& t = node.Text;
    int offset_hours = 0;
    int offset_minutes = 0;
    // The places of the separators in 2027-01-03T04:15:00+01:00, which is 25 characters long. A
    // text of another length stops at the size test, before a character is looked at.
    const bool shape = t.size() == 25 && t[4] == '-' && t[7] == '-' && t[10] == 'T' && t[13] == ':' && t[16] == ':' &&
                       (t[19] == '+' || t[19] == '-') && t[22] == ':';
    // Second 60 is let through, as a leap second is written. The offset may be up to 14 hours
    // either way: 14:00 makes 840 minutes and passes, 14:01 makes 841 and fails.
    if (!shape || !Digits(t, 0, 4, time.Date.Year) || !Digits(t, 5, 2, time.Date.Month) ||
        !Digits(t, 8, 2, time.Date.Day) || !Digits(t, 11, 2, time.Hour) || !Digits(t, 14, 2, time.Minute) ||
        !Digits(t, 17, 2, time.Second) || !Digits(t, 20, 2, offset_hours) || !Digits(t, 23, 2, offset_minutes) ||
        !IsCalendarDate(time.Date) || time.Hour > 23 || time.Minute > 59 || time.Second > 60 || offset_minutes > 59 ||
        offset_hours * 60 + offset_minutes > 14 * 60) {
      return Fail(node, field, "expected a time with its offset, as 2027-01-03T04:15:00+01:00");
    }
    // The sign covers hours and minutes together: -05:30 gives -(5 * 60 + 30) = -330.
    time.OffsetMinutes = (t[19] == '-' ? -1 : 1) * (offset_hours * 60 + offset_minutes);
    return true;
  }

  bool Run(const JsonNode& node, const std::string& field, HistoryRun& run) {
    // Reads one run into a record that must be fresh: a null since_last_run leaves
    // run.SinceLastRun as it was, so an old value would stay.
    if (!Members(node, field, {"time", "kind", "log", "new_log", "since_last_run"})) return false;
    if (!Time(*node.Find("time"), field + ".time", run.Time)) return false;
    const JsonNode& kind = *node.Find("kind");
    if (!Kind(kind, field + ".kind", JsonNode::Kind::kString)) return false;
    if (kind.Text != "normal" && kind.Text != "append") return Fail(kind, field + ".kind", "expected normal or append");
    run.AppendRun = kind.Text == "append";
    const JsonNode& log = *node.Find("log");
    const std::string log_field = field + ".log";
    if (!Members(log, log_field, {"lines", "bytes", "fingerprint", "fingerprint_bytes", "keywords"})) return false;
    if (!Count(*log.Find("lines"), log_field + ".lines", run.LogLines) ||
        !Count(*log.Find("bytes"), log_field + ".bytes", run.LogBytes)) {
      return false;
    }
    const JsonNode& fingerprint = *log.Find("fingerprint");
    if (!Kind(fingerprint, log_field + ".fingerprint", JsonNode::Kind::kString)) return false;
    // Upper-case digits are refused, as the writer makes none. With exactly 16 hexadecimal digits
    // the value fits 64 bits, so the stoull below can neither overflow nor find a text it cannot
    // read.
    if (fingerprint.Text.size() != 16 || fingerprint.Text.find_first_not_of("0123456789abcdef") != std::string::npos) {
      return Fail(fingerprint, log_field + ".fingerprint", "expected 16 hexadecimal digits");
    }
    run.Fingerprint = std::stoull(fingerprint.Text, nullptr, 16);
    int64_t fingerprint_bytes = 0;
    if (!Count(*log.Find("fingerprint_bytes"), log_field + ".fingerprint_bytes", fingerprint_bytes)) return false;
    // Needs run.LogBytes, read above. The fingerprint covers the start of the log, so it cannot
    // span more bytes than the log has: for a log of 300 bytes, 301 is refused. The upper limit
    // also keeps the cast to int below from losing anything.
    if (fingerprint_bytes > static_cast<int64_t>(kLogStartBytes) || fingerprint_bytes > run.LogBytes) {
      return Fail(*log.Find("fingerprint_bytes"), log_field + ".fingerprint_bytes",
                  "more than the log's bytes or " + std::to_string(kLogStartBytes));
    }
    run.FingerprintBytes = static_cast<int>(fingerprint_bytes);
    if (!Keywords(*log.Find("keywords"), log_field + ".keywords", run.LogCounts)) return false;
    const JsonNode& new_log = *node.Find("new_log");
    if (!Kind(new_log, field + ".new_log", JsonNode::Kind::kBool)) return false;
    run.NewLog = new_log.Bool;
    const JsonNode& since = *node.Find("since_last_run");
    // Null means that what the log gained is not known, which differs from an activity full of
    // zeros; the optional stays empty.
    if (since.Type == JsonNode::Kind::kNull) return true;
    // The activity must exist before ActivityOf can fill it in place.
    run.SinceLastRun.emplace();
    return ActivityOf(since, field + ".since_last_run", *run.SinceLastRun);
  }
};

}  // namespace

// Lists are written in the order the history holds them, without sorting, so months and nights
// must already rise for ReadHistoryJson to accept the text.
std::string HistoryJson(const History& history) {
  std::string out = "{\n  \"schema\": " + std::to_string(kHistorySchemaVersion) + ",\n  \"program\": \"korval\",\n";
  out += "  \"months\": [";
  for (size_t i = 0; i < history.Months.size(); ++i) {
    const HistoryMonth& month = history.Months[i];
    // The comma goes before each record but the first, so none is left hanging before the closing
    // bracket.
    out += i == 0 ? "\n    " : ",\n    ";
    out += "{\"month\": \"" + MonthText(month.Year, month.Month) + "\", \"runs\": " + std::to_string(month.Runs) +
           ", \"activity\": ";
    AppendActivity(out, month.Sum);
    out += '}';
  }
  // An empty list closes on its own line as [], a filled one on a new line after its last record.
  out += history.Months.empty() ? "],\n" : "\n  ],\n";
  out += "  \"nights\": [";
  for (size_t i = 0; i < history.Nights.size(); ++i) {
    const HistoryNight& night = history.Nights[i];
    out += i == 0 ? "\n    " : ",\n    ";
    out +=
        "{\"night\": \"" + DateText(night.Night) + "\", \"runs\": " + std::to_string(night.Runs) + ", \"activity\": ";
    AppendActivity(out, night.Sum);
    out += '}';
  }
  out += history.Nights.empty() ? "],\n" : "\n  ],\n";
  out += "  \"runs\": [";
  for (size_t i = 0; i < history.Runs.size(); ++i) {
    const HistoryRun& run = history.Runs[i];
    out += i == 0 ? "\n    " : ",\n    ";
    out += "{\"time\": \"" + IsoTime(run.Time) + "\", \"kind\": \"" + (run.AppendRun ? "append" : "normal") + "\", ";
    out += "\"log\": {\"lines\": " + std::to_string(run.LogLines) + ", \"bytes\": " + std::to_string(run.LogBytes) +
           ", \"fingerprint\": \"" + FingerprintText(run.Fingerprint) +
           "\", \"fingerprint_bytes\": " + std::to_string(run.FingerprintBytes) + ", ";
    AppendKeywords(out, run.LogCounts);
    out += "}, \"new_log\": ";
    out += run.NewLog ? "true" : "false";
    out += ", \"since_last_run\": ";
    // A run without known activity gets null, which reads back as an empty optional.
    if (run.SinceLastRun) {
      AppendActivity(out, *run.SinceLastRun);
    } else {
      out += "null";
    }
    out += '}';
  }
  out += history.Runs.empty() ? "]\n}\n" : "\n  ]\n}\n";
  return out;
}

std::string HistoryProblemText(const HistoryProblem& problem) {
  std::string text = "line " + std::to_string(problem.Place.Line) + ", column " + std::to_string(problem.Place.Column);
  if (!problem.Field.empty()) text += ": " + problem.Field;
  return text + ": " + problem.What;
}

bool ReadHistoryJson(std::string_view text, History& history, HistoryProblem& problem) {
  // Records are appended below, so whatever the caller's history held has to go first.
  history = History{};
  JsonNode root;
  JsonProblem syntax;
  if (!ReadStrictJson(text, root, syntax)) {
    problem = HistoryProblem{syntax.Place, "", syntax.What};
    return false;
  }
  Check check{problem};
  // The version first, so that a file of another version is told as such.
  if (root.Type == JsonNode::Kind::kObject) {
    // Only a schema that is there is judged here. A root that is no object, or one without the
    // member, falls through to Members, which reports it.
    if (const JsonNode* schema = root.Find("schema"); schema != nullptr) {
      if (!check.Kind(*schema, "schema", JsonNode::Kind::kInteger)) return false;
      if (schema->Integer != kHistorySchemaVersion) {
        return check.Fail(*schema, "schema",
                          "version " + std::to_string(schema->Integer) + ", where this korval reads version " +
                              std::to_string(kHistorySchemaVersion));
      }
    }
  }
  // From here on the five members are known to exist, so their Find results are dereferenced
  // directly.
  if (!check.Members(root, "", {"schema", "program", "months", "nights", "runs"})) return false;
  const JsonNode& program = *root.Find("program");
  if (!check.Kind(program, "program", JsonNode::Kind::kString)) return false;
  if (program.Text != "korval") return check.Fail(program, "program", "expected \"korval\"");

  const JsonNode& months = *root.Find("months");
  if (!check.Kind(months, "months", JsonNode::Kind::kArray)) return false;
  for (size_t i = 0; i < months.Items.size(); ++i) {
    const JsonNode& node = months.Items[i];
    const std::string field = "months[" + std::to_string(i) + "]";
    // The record joins the history before it is checked, so after a failure the last one may be
    // half filled.
    HistoryMonth& month = history.Months.emplace_back();
    if (!check.Members(node, field, {"month", "runs", "activity"}) ||
        !check.Month(*node.Find("month"), field + ".month", month.Year, month.Month) ||
        !check.Count(*node.Find("runs"), field + ".runs", month.Runs) ||
        !check.ActivityOf(*node.Find("activity"), field + ".activity", month.Sum)) {
      return false;
    }
    // Months must rise strictly: the same month twice is refused as well as an earlier one. Gaps
    // are allowed.
    if (i > 0 &&
        MonthNumber(month.Year, month.Month) <= MonthNumber(history.Months[i - 1].Year, history.Months[i - 1].Month)) {
      return check.Fail(*node.Find("month"), field + ".month", "not after the month before it");
    }
  }
  const JsonNode& nights = *root.Find("nights");
  if (!check.Kind(nights, "nights", JsonNode::Kind::kArray)) return false;
  for (size_t i = 0; i < nights.Items.size(); ++i) {
    const JsonNode& node = nights.Items[i];
    const std::string field = "nights[" + std::to_string(i) + "]";
    HistoryNight& night = history.Nights.emplace_back();
    if (!check.Members(node, field, {"night", "runs", "activity"}) ||
        !check.Date(*node.Find("night"), field + ".night", night.Night) ||
        !check.Count(*node.Find("runs"), field + ".runs", night.Runs) ||
        !check.ActivityOf(*node.Find("activity"), field + ".activity", night.Sum)) {
      return false;
    }
    // The first night is held against the last month and may fall in that same month: after month
    // 2026-11, night 2026-11-30 passes and 2026-10-31 does not. Later nights need only be after
    // the night before them, which carries the limit along.
    const bool in_order =
        i > 0 ? DayNumber(night.Night) > DayNumber(history.Nights[i - 1].Night)
              : history.Months.empty() || MonthNumber(night.Night.Year, night.Night.Month) >=
                                              MonthNumber(history.Months.back().Year, history.Months.back().Month);
    if (!in_order) return check.Fail(*node.Find("night"), field + ".night", "not after the night or month before it");
  }
  const JsonNode& runs = *root.Find("runs");
  if (!check.Kind(runs, "runs", JsonNode::Kind::kArray)) return false;
  for (size_t i = 0; i < runs.Items.size(); ++i) {
    // Each run is read straight into a new record, whose SinceLastRun is therefore still empty, as
    // Check::Run needs.
    if (!check.Run(runs.Items[i], "runs[" + std::to_string(i) + "]", history.Runs.emplace_back())) return false;
  }
  return true;
}
