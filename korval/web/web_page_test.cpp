/*
 * Reads the generated page's HTML back into cells and holds them against the bulletin files
 * written from the same run state. ReadBackScreens turns the page into rows of glyph and colour,
 * ScreensOnDisk builds the same shape from the .BBS and .CLR files, and ExpectSameScreens compares
 * the two. PageOf makes the page with a fixed time and no history, so the expected dates are
 * constants. The remaining tests look at single cells, at the markup and at the width in the
 * page's style.
 */
#include "korval/web/web_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korval/bulletins/output_directories.h"
#include "korval/bulletins/write_bulletins.h"
#include "korval/bulletins/written_screens.h"
#include "korval/testing/bulletin_disk_fixture.h"
#include "korval/web/draw_ansi_rows.h"
#include "korval/web/page_screens.h"
#include "platform/cp437.h"

namespace {

// What a page shows, read back from its HTML: per screen (<pre>), per row, each character (a
// Unicode code point) with the colour number of the span class around it.
struct ShownCell {
  char32_t Glyph = 0;
  // Stays -1 for a glyph outside a span, and for a column where the .CLR draws no cell.
  int Colour = -1;
  bool operator==(const ShownCell&) const = default;
};
using ShownScreen = std::vector<std::vector<ShownCell>>;

// Decodes the UTF-8 sequence at i and leaves i on the byte after it; i must lie within the text.
// The bytes C3 BC give 3 from the lead byte, then 3 * 64 + 60 = 252, the letter ü. Bytes are read
// as unsigned, since E2 in a signed char would be negative and pass for ASCII.
char32_t NextCodePoint(const std::string& text, size_t& i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i++);
  if (lead < 0x80) return lead;
  const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
  char32_t c = lead & (0x3F >> extra);
  for (int k = 0; k < extra && i < text.size(); ++k) c = (c << 6) | (byte(i++) & 0x3F);
  return c;
}

// Walks each screen block piece by piece and fails the test on a tag it does not know. It uses
// EXPECT checks because the ASSERT macros cannot stand in a function that returns a value.
std::vector<ShownScreen> ReadBackScreens(const std::string& html) {
  std::vector<ShownScreen> screens;
  size_t at = 0;
  constexpr std::string_view kPre = "<pre class=\"screen\" aria-hidden=\"true\">";
  while ((at = html.find(kPre, at)) != std::string::npos) {
    const size_t end = html.find("</pre>", at);
    EXPECT_NE(end, std::string::npos);
    ShownScreen screen(1);
    int colour = -1;
    size_t i = at + kPre.size();
    while (i < end) {
      // The opening text is 13 characters long, so the letter c stands at i + 13 and the number
      // runs from i + 14 to the closing quote: class c14 gives colour 14.
      if (html.compare(i, 13, "<span class=\"") == 0) {
        EXPECT_EQ(html[i + 13], 'c');
        const size_t close = html.find("\">", i);
        colour = std::stoi(html.substr(i + 14, close - i - 14));
        i = close + 2;
      } else if (html.compare(i, 7, "</span>") == 0) {
        colour = -1;
        i += 7;
      } else if (html[i] == '<') {
        ADD_FAILURE() << "unexpected tag at " << i << ": " << html.substr(i, 20);
        // Leaves at once, as i still stands on the tag and the loop would meet it again without
        // end.
        return screens;
      } else if (html[i] == '\n') {
        EXPECT_EQ(colour, -1) << "a span runs over a row end";
        screen.emplace_back();
        ++i;
      } else {
        char32_t glyph = 0;
        for (const auto& [entity, character] :
             {std::pair{"&amp;", U'&'}, {"&lt;", U'<'}, {"&gt;", U'>'}, {"&quot;", U'"'}}) {
          if (html.compare(i, std::char_traits<char>::length(entity), entity) == 0) {
            glyph = character;
            i += std::char_traits<char>::length(entity);
          }
        }
        if (glyph == 0) glyph = NextCodePoint(html, i);
        EXPECT_NE(glyph, U'&');
        EXPECT_NE(colour, -1) << "text outside a span";
        screen.back().push_back(ShownCell{glyph, colour});
      }
    }
    EXPECT_TRUE(screen.back().empty()) << "the last row ends in a line end";
    // Each line end opens a row, so the one after the last row has left an empty row that is not
    // part of the screen.
    screen.pop_back();
    screens.push_back(std::move(screen));
    at = end;
  }
  return screens;
}

// Splits at CR LF pairs and drops them. An empty line is kept as an empty string, while text after
// the last pair is left out.
std::vector<std::string> FileLines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(bytes.substr(start, end - start));
  }
  return lines;
}

// True for a line made up of nothing but these control bytes. An empty line is not one, so it
// counts as a blank row of the screen.
bool IsHostLine(const std::string& line) {
  return !line.empty() && line.find_first_not_of(std::string_view("\x0c\x02\x03\x10")) == std::string::npos;
}

// What the files on the disk show: the .BBS rows' glyphs coloured as the .CLR draws each cell; a
// new screen at each form feed, the host's lines left out.
std::vector<ShownScreen> ScreensOnDisk(const BulletinDisk& d, const std::vector<std::string>& names) {
  std::vector<ShownScreen> screens;
  for (const std::string& name : names) {
    const std::vector<std::string> plain = FileLines(d.Content(name + ".BBS"));
    const std::vector<std::vector<Cell>> drawn = DrawAnsiRows(FileLines(d.Content(name + ".CLR")));
    EXPECT_EQ(plain.size(), drawn.size()) << name;
    for (size_t i = 0; i < plain.size() && i < drawn.size(); ++i) {
      // The form feed is looked at before host lines are skipped, because it may stand on such a
      // line and the new screen would be lost. The first row of the first file needs one before
      // it, as screens.back() must have a screen to return.
      if (plain[i].starts_with('\x0c')) screens.emplace_back();
      if (IsHostLine(plain[i])) continue;
      std::vector<ShownCell>& row = screens.back().emplace_back();
      for (size_t column = 0; column < plain[i].size(); ++column) {
        EXPECT_LT(column, drawn[i].size()) << name << " line " << i + 1 << ": the .CLR draws fewer cells";
        const int colour = column < drawn[i].size() ? drawn[i][column].Colour : -1;
        row.push_back(ShownCell{Cp437ToUnicode(static_cast<unsigned char>(plain[i][column])), colour});
      }
      // Where .BBS and .CLR draw the same glyph, they agree; they differ only where a title
      // stands one column apart.
    }
  }
  return screens;
}

// Sizes are asserted before the cells at each level, so no index runs past the shorter side. A
// failed ASSERT ends this function, not the test that called it.
void ExpectSameScreens(const std::vector<ShownScreen>& page, const std::vector<ShownScreen>& disk) {
  ASSERT_EQ(page.size(), disk.size());
  for (size_t s = 0; s < page.size(); ++s) {
    ASSERT_EQ(page[s].size(), disk[s].size()) << "screen " << s + 1;
    for (size_t r = 0; r < page[s].size(); ++r) {
      ASSERT_EQ(page[s][r].size(), disk[s][r].size()) << "screen " << s + 1 << " row " << r + 1;
      for (size_t c = 0; c < page[s][r].size(); ++c) {
        EXPECT_EQ(page[s][r][c].Glyph, disk[s][r][c].Glyph)
            << "screen " << s + 1 << " row " << r + 1 << " column " << c + 1;
        EXPECT_EQ(page[s][r][c].Colour, disk[s][r][c].Colour)
            << "screen " << s + 1 << " row " << r + 1 << " column " << c + 1;
      }
    }
  }
}

// The fixed time is 04:15 on 3 January 2027, 60 minutes ahead of UTC, which the page shows as
// +0100.
std::string PageOf(const RunState& state) {
  return WebPage(WebPageParts{ScreensOfFilePairs(BuildWrittenScreens(state).Shown), state.SiteName,
                              LocalTime{{2027, 1, 3}, 4, 15, 0, 60}, &state.Colours, nullptr});
}

TEST(WebPage, ShowsTheWrittenBulletinsCellForCell) {
  struct Case {
    const char* name;
    std::vector<std::string> configured;  // modem, general, message, door; empty: an append run
    std::vector<std::string> shown;       // the files the page must show, in order
  };
  const Case cases[] = {
      {"every bulletin", {"MODEM", "GENERAL", "MESSAGE", "DOORS"}, {"MODEM", "GENERAL", "MESSAGE", "DOORS"}},
      {"general named NONE", {"MODEM", "NONE", "MESSAGE", "DOORS"}, {"MODEM", "MESSAGE", "DOORS"}},
      {"two named NONE", {"NONE", "GENERAL", "MESSAGE", "NONE"}, {"GENERAL", "MESSAGE"}},
      {"none in lower case is a name", {"MODEM", "none", "MESSAGE", "DOORS"}, {"MODEM", "none", "MESSAGE", "DOORS"}},
      {"all named NONE", {"NONE", "NONE", "NONE", "NONE"}, {}},
      {"append run", {}, {"COMBINED"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BulletinDisk d;
    if (c.configured.empty()) {
      d.State = FixtureAppendRunState("COMBINED");
    } else {
      d.NameBulletins(c.configured[0], c.configured[1], c.configured[2], c.configured[3]);
    }
    ASSERT_EQ(StopCode([&] {
                OutputDirectories output;
                LockOutputDirectories(d.Console, d.Files, d.Clock, d.State.Config, d.State.Node,
                                      kDefaultLockWaitSeconds, output);
                WriteBulletins(d.Console, d.Files, d.State, BuildWrittenScreens(d.State), output);
              }),
              kNoStop);
    // The page is made from the run state, the other side from the bytes the run wrote, so a slip
    // in drawing either one shows as a difference.
    const std::vector<ShownScreen> page = ReadBackScreens(PageOf(d.State));
    const std::vector<ShownScreen> disk = ScreensOnDisk(d, c.shown);
    ExpectSameScreens(page, disk);
    // An append run puts four screens into its one file; otherwise a file holds one. With four
    // NONE names both sides are empty and the count is 0.
    EXPECT_EQ(page.size(), c.configured.empty() ? 4u : c.shown.size());
  }
}

TEST(WebPage, RolesShowInTheirSchemeColours) {
  BulletinDisk d;
  const std::vector<ShownScreen> page = ReadBackScreens(PageOf(d.State));
  ASSERT_EQ(page.size(), 4u);
  const ShownScreen& modem = page[0];
  ASSERT_EQ(modem.size(), 21u);  // 23 lines without the lead-in and the trailer
  // Rows and columns count from 1, as on a screen: at(8, 21) reads modem[7][20].
  auto at = [&](size_t row, size_t column) { return modem[row - 1][column - 1]; };
  // The fixture's scheme: ExteriorBox 1, Header 14, InteriorBoxes 3, BbsTitle 15, BbsName 11,
  // Date 13, InteriorText 2, InteriorTotals 12.
  EXPECT_EQ(at(1, 1), (ShownCell{U'╒', 1}));
  EXPECT_EQ(at(2, 3), (ShownCell{U'K', 9}));    // "KORVAL v2.6" in bright blue
  EXPECT_EQ(at(2, 24), (ShownCell{U'-', 14}));  // the title where the plain file has it
  EXPECT_EQ(at(2, 27), (ShownCell{U'M', 14}));
  EXPECT_EQ(at(2, 79), (ShownCell{U'│', 1}));
  EXPECT_EQ(at(4, 3), (ShownCell{U'┌', 3}));
  EXPECT_EQ(at(5, 5), (ShownCell{U'B', 15}));   // "BBS STATISTICS FOR:"
  EXPECT_EQ(at(5, 26), (ShownCell{U'T', 11}));  // the site name
  EXPECT_EQ(at(5, 68), (ShownCell{U'0', 13}));  // the date
  EXPECT_EQ(at(8, 5), (ShownCell{U'T', 2}));    // "Total Calls: "
  EXPECT_EQ(at(8, 21), (ShownCell{U'4', 12}));  // 144 calls, columns 18-21
  EXPECT_EQ(at(20, 12), (ShownCell{U'K', 8}));  // the footer in dark grey
  EXPECT_EQ(at(21, 79), (ShownCell{U'╛', 1}));
}

TEST(WebPage, IsOneSelfContainedPageNamingTheBoardAndDate) {
  BulletinDisk d;
  // The literal is split after \x81 because b and e are hex digits and would be read as part of
  // the escape. The byte is ü in code page 437, which the page must show as C3 BC, and the blanks
  // at the end must go.
  d.State.SiteName =
      "Bob & Alice's <BBS> \x81"
      "ber     ";
  const std::string html = PageOf(d.State);
  EXPECT_TRUE(html.starts_with("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"));
  EXPECT_NE(html.find("<title>Bob &amp; Alice's &lt;BBS&gt; \xc3\xbc"
                      "ber: BBS statistics 2027-01-03 04:15 +0100</title>"),
            std::string::npos);
  EXPECT_NE(html.find("Made <time datetime=\"2027-01-03T04:15:00+01:00\">2027-01-03 04:15 +0100</time>"),
            std::string::npos);
  EXPECT_NE(html.find("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"), std::string::npos);
  // These are searched for in the whole page, text included, so even an address written out as
  // plain words would fail here.
  for (const char* fetches : {"<script", "src=", "href=", "url(", "@import", "<link", "<img", "http"}) {
    SCOPED_TRACE(fetches);
    EXPECT_EQ(html.find(fetches), std::string::npos);
  }
  EXPECT_TRUE(html.ends_with("</body>\n</html>\n"));
  // Each picture hidden from assistive technology, its title a heading and its figures a table.
  size_t pictures = 0;
  for (size_t at = 0; (at = html.find("<pre class=\"screen\" aria-hidden=\"true\">", at)) != std::string::npos; ++at) {
    ++pictures;
  }
  size_t tables = 0;
  for (size_t at = 0; (at = html.find("<table class=\"figures\"", at)) != std::string::npos; ++at) ++tables;
  EXPECT_EQ(pictures, 4u);
  EXPECT_EQ(tables, 4u);
  EXPECT_NE(html.find("<h3 id=\"bulletin-1\">Modem Connection Information</h3>"), std::string::npos);
  EXPECT_NE(html.find("<tr><th scope=\"row\">Total Calls</th><td>144</td></tr>"), std::string::npos);
  // Without a history there is no section on the board over time.
  EXPECT_EQ(html.find("The board over time"), std::string::npos);
  // The site row shows the name as its glyphs, escaped.
  EXPECT_NE(html.find("Bob &amp; Alice's &lt;BBS&gt; \xc3\xbc"
                      "ber"),
            std::string::npos);
}

// A row of the modem screen is normally 79 cells, within the least width of 80. The call count has
// four columns, so 12345 makes its row 79 + 1 = 80 and leaves the width alone, while 1234567 makes
// it 79 + 3 = 82 and widens the block.
TEST(WebPage, BlockIsAsWideAsItsWidestRow) {
  BulletinDisk d;
  EXPECT_NE(PageOf(d.State).find("width:80ch;"), std::string::npos);
  d.State.Stats.Counts[12] = 12345;  // "CALLER": the modem bulletin's first figure, a column wider
  const std::string html = PageOf(d.State);
  EXPECT_NE(html.find("width:80ch;"), std::string::npos) << html.substr(0, 1200);
  const std::vector<ShownScreen> page = ReadBackScreens(html);
  ASSERT_FALSE(page.empty());
  EXPECT_EQ(page[0][7].size(), 80u);  // 79 columns and the extra digit
  d.State.Stats.Counts[12] = 1234567;
  EXPECT_NE(PageOf(d.State).find("width:82ch;"), std::string::npos);
}

}  // namespace
