/*
 * Reads a JSON text in one pass from left to right and builds a tree of nodes, each with the place
 * where it started. ReadStrictJson starts a Reader at the root; Value looks at the next byte and
 * picks the method for that kind, and Array and Object call Value again for what they hold. The
 * methods share the position and line count, and return false as soon as something is wrong, which
 * unwinds the whole read. The problem is recorded where the position stood at that moment, so a
 * check must come before the step past the faulty byte.
 */
#include "korval/web/strict_json.h"

#include <limits>

namespace {

struct Reader {
  std::string_view Text;
  size_t At = 0;
  int Line = 1;
  size_t LineStart = 0;
  JsonProblem Problem;
  bool Failed = false;

  // With LineStart at 10 and At at 12 the column is 3.
  JsonPlace Here() const { return JsonPlace{Line, static_cast<int>(At - LineStart) + 1, At}; }

  // Keeps the first problem only, and returns false so that a caller can fail and leave in one
  // statement.
  bool Fail(std::string what) {
    if (!Failed) {
      Problem = JsonProblem{Here(), std::move(what)};
      Failed = true;
    }
    return false;
  }

  bool AtEnd() const { return At >= Text.size(); }
  // The zero at the end matches no byte the grammar accepts, so callers can compare without
  // testing for the end first. A real zero byte in the text looks the same; AtEnd tells them
  // apart.
  char Peek() const { return AtEnd() ? '\0' : Text[At]; }

  // The one place where lines are counted. That is enough because a line break within a string is
  // refused as a control character, so no other method steps over one.
  void SkipBlanks() {
    while (!AtEnd()) {
      const char c = Text[At];
      if (c == '\n') {
        ++At;
        ++Line;
        LineStart = At;
      } else if (c == ' ' || c == '\t' || c == '\r') {
        ++At;
      } else {
        return;
      }
    }
  }

  bool Expect(char c, const char* what) {
    if (Peek() != c) return Fail(std::string("expected ") + what);
    ++At;
    return true;
  }

  bool Word(std::string_view word, JsonNode& node) {
    // Compares before moving, so a misspelt word is reported at its first letter. Letters that
    // follow a whole word, as in "nullx", are left for the caller, which finds no comma or bracket
    // there.
    if (Text.substr(At, word.size()) != word) return Fail("expected a value");
    At += word.size();
    if (word == "null") {
      node.Type = JsonNode::Kind::kNull;
    } else {
      node.Type = JsonNode::Kind::kBool;
      node.Bool = word == "true";
    }
    return true;
  }

  bool Number(JsonNode& node) {
    const bool negative = Peek() == '-';
    if (negative) ++At;
    if (Peek() < '0' || Peek() > '9') return Fail("expected a digit");
    // Tested while still on the zero, so that the problem points at it. A single 0 passes, and -0
    // is read as 0.
    if (Peek() == '0' && At + 1 < Text.size() && Text[At + 1] >= '0' && Text[At + 1] <= '9') {
      return Fail("a number with a leading zero");
    }
    // Gathered as a negative figure, which reaches one further than a positive one.
    int64_t value = 0;
    while (Peek() >= '0' && Peek() <= '9') {
      const int digit = Peek() - '0';
      // Tests before multiplying, since signed overflow is undefined. With 922337203685477580
      // gathered (as a negative), a digit 8 gives a limit of -922337203685477580 and passes,
      // landing exactly on the minimum; a digit 9 gives -922337203685477579 and fails.
      if (value < (std::numeric_limits<int64_t>::min() + digit) / 10) return Fail("a number beyond 64 bits");
      value = value * 10 - digit;
      ++At;
    }
    if (Peek() == '.' || Peek() == 'e' || Peek() == 'E') return Fail("a number that is not whole");
    if (!negative) {
      // The minimum has no positive counterpart, so 9223372036854775808 without a minus is refused
      // here before the sign is turned.
      if (value == std::numeric_limits<int64_t>::min()) return Fail("a number beyond 64 bits");
      value = -value;
    }
    node.Type = JsonNode::Kind::kInteger;
    node.Integer = value;
    return true;
  }

  // Expects a character that is no surrogate and at most 0x10FFFF, which String makes sure of. For
  // 0xFC the two bytes are 0xC0 | 3 = 0xC3 and 0x80 | 0x3C = 0xBC.
  static void AppendUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }

  bool Hex4(uint32_t& value) {
    value = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = Peek();
      int digit = -1;
      if (c >= '0' && c <= '9') digit = c - '0';
      if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
      if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
      // The position is on the offending character, which may also be the quote that ends the
      // string too early.
      if (digit < 0) return Fail("expected four hexadecimal digits after \\u");
      value = value * 16 + static_cast<uint32_t>(digit);
      ++At;
    }
    return true;
  }

  // One UTF-8 character of a string, checked: no overlong form, no surrogate, nothing past U+10FFFF.
  bool Utf8Character(std::string& out) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(Text[k]); };
    const unsigned char lead = byte(At);
    int extra = 0;
    uint32_t c = 0;
    // 0xC0 and 0xC1 could only begin an overlong form, 0x80 to 0xBF only continue a character, and
    // from 0xF5 on the result would pass U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
      extra = 1;
      c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      extra = 2;
      c = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      extra = 3;
      c = lead & 0x07;
    } else {
      return Fail("a byte that is not UTF-8");
    }
    // Keeps the loop below from reading past the text: a lead byte that wants two more needs At +
    // 2 to be a valid index.
    if (At + static_cast<size_t>(extra) >= Text.size()) return Fail("a byte that is not UTF-8");
    for (int k = 1; k <= extra; ++k) {
      const unsigned char next = byte(At + static_cast<size_t>(k));
      if ((next & 0xC0) != 0x80) return Fail("a byte that is not UTF-8");
      c = (c << 6) | (next & 0x3F);
    }
    const uint32_t least[] = {0, 0x80, 0x800, 0x10000};
    // Catches what the lead byte alone does not show: E0 80 AF decodes to 0x2F, below the 0x800
    // that three bytes must reach, and ED A0 80 decodes to the surrogate 0xD800.
    if (c < least[extra] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return Fail("a byte that is not UTF-8");
    out.append(Text.substr(At, static_cast<size_t>(extra) + 1));
    At += static_cast<size_t>(extra) + 1;
    return true;
  }

  bool String(std::string& out) {
    if (!Expect('"', "a string")) return false;
    for (;;) {
      if (AtEnd()) return Fail("a string that does not end");
      const unsigned char c = static_cast<unsigned char>(Text[At]);
      if (c == '"') {
        ++At;
        return true;
      }
      if (c < 0x20) return Fail("a control character in a string");
      if (c >= 0x80) {
        if (!Utf8Character(out)) return false;
        continue;
      }
      if (c != '\\') {
        out += static_cast<char>(c);
        ++At;
        continue;
      }
      ++At;
      // Each escape letter and the character it stands for, in pairs.
      constexpr std::string_view kEscapes = "\"\"\\\\//b\bf\fn\nr\rt\t";
      const char escape = Peek();
      // Looks only at the even positions, the escape letters; a search that finds nothing ends at
      // pair == kEscapes.size().
      size_t pair = 0;
      while (pair < kEscapes.size() && kEscapes[pair] != escape) pair += 2;
      if (pair < kEscapes.size() && escape != '\0') {
        out += kEscapes[pair + 1];
        ++At;
        continue;
      }
      if (escape != 'u') return Fail("an unknown escape in a string");
      ++At;
      uint32_t unit = 0;
      if (!Hex4(unit)) return false;
      if (unit >= 0xDC00 && unit <= 0xDFFF) return Fail("a lone low surrogate");
      if (unit >= 0xD800 && unit <= 0xDBFF) {
        uint32_t low = 0;
        if (Peek() != '\\' || At + 1 >= Text.size() || Text[At + 1] != 'u') return Fail("a lone high surrogate");
        At += 2;
        if (!Hex4(low)) return false;
        if (low < 0xDC00 || low > 0xDFFF) return Fail("a lone high surrogate");
        // Each half gives ten bits. D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
      }
      AppendUtf8(out, unit);
    }
  }

  bool Value(JsonNode& node, int depth) {
    SkipBlanks();
    // Taken after the blanks, so the place is that of the value's first byte.
    node.Place = Here();
    if (AtEnd()) return Fail("the text ends where a value should stand");
    switch (Peek()) {
      case '{': return Object(node, depth);
      case '[': return Array(node, depth);
      case '"': node.Type = JsonNode::Kind::kString; return String(node.Text);
      case 't': return Word("true", node);
      case 'f': return Word("false", node);
      case 'n': return Word("null", node);
      default:
        if (Peek() == '-' || (Peek() >= '0' && Peek() <= '9')) return Number(node);
        return Fail("expected a value");
    }
  }

  bool Array(JsonNode& node, int depth) {
    // The root has depth 0, so with a limit of 32 the 33rd bracket is refused, before it is
    // stepped over. A plain value within the 32nd array is still read.
    if (depth >= kDeepestJson) return Fail("values nested too deep");
    node.Type = JsonNode::Kind::kArray;
    ++At;
    SkipBlanks();
    // An empty array is accepted only here. After a comma the loop calls Value, which refuses the
    // bracket, so "[1, ]" fails.
    if (Peek() == ']') {
      ++At;
      return true;
    }
    for (;;) {
      // The new item is filled in place. The reference stays valid because this vector grows again
      // only after Value has returned.
      if (!Value(node.Items.emplace_back(), depth + 1)) return false;
      SkipBlanks();
      if (Peek() == ']') {
        ++At;
        return true;
      }
      if (!Expect(',', "',' or ']'")) return false;
    }
  }

  bool Object(JsonNode& node, int depth) {
    if (depth >= kDeepestJson) return Fail("values nested too deep");
    node.Type = JsonNode::Kind::kObject;
    ++At;
    SkipBlanks();
    if (Peek() == '}') {
      ++At;
      return true;
    }
    for (;;) {
      SkipBlanks();
      const JsonPlace name_place = Here();
      std::string name;
      if (!String(name)) return false;
      if (node.Find(name) != nullptr) {
        // Set directly and not through Fail, because the position is already past the name and the
        // problem should point at its start. Nothing has failed before this point, so no earlier
        // problem is overwritten.
        Problem = JsonProblem{name_place, "the member \"" + name + "\" a second time"};
        Failed = true;
        return false;
      }
      SkipBlanks();
      if (!Expect(':', "':'")) return false;
      node.Members.push_back(JsonNodeMember{std::move(name), JsonNode{}});
      if (!Value(node.Members.back().Value, depth + 1)) return false;
      SkipBlanks();
      if (Peek() == '}') {
        ++At;
        return true;
      }
      if (!Expect(',', "',' or '}'")) return false;
    }
  }
};

}  // namespace

// Goes through the members one by one. The pointer leads into this node and holds only as long as
// its members are not changed.
const JsonNode* JsonNode::Find(std::string_view name) const {
  for (const auto& [member, value] : Members) {
    if (member == name) return &value;
  }
  return nullptr;
}

std::string_view JsonKindName(JsonNode::Kind kind) {
  switch (kind) {
    case JsonNode::Kind::kNull: return "null";
    case JsonNode::Kind::kBool: return "true or false";
    case JsonNode::Kind::kInteger: return "a number";
    case JsonNode::Kind::kString: return "a string";
    case JsonNode::Kind::kArray: return "an array";
    case JsonNode::Kind::kObject: return "an object";
  }
  return "a value";
}

bool ReadStrictJson(std::string_view text, JsonNode& root, JsonProblem& problem) {
  Reader reader;
  reader.Text = text;
  // Drops what the caller's node held before. After a failure the root may hold the part read so
  // far; problem is written only on failure.
  root = JsonNode{};
  if (reader.Value(root, 0)) {
    reader.SkipBlanks();
    if (!reader.AtEnd()) reader.Fail("more text after the value");
  }
  if (reader.Failed) {
    problem = reader.Problem;
    return false;
  }
  return true;
}
