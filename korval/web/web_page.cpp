#include "korval/web/web_page.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "platform/cp437.h"

namespace {

constexpr std::array<std::string_view, 16> kCssColours = {
    "#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA", "#AA5500", "#AAAAAA",
    "#555555", "#5555FF", "#55FF55", "#55FFFF", "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF",
};

// A screen's cell is about 0.6 of the font size wide in the usual monospace fonts; the font is
// sized so that the widest block still fits a phone's window.
constexpr double kCellWidthPerFontSize = 0.6;
constexpr int kNarrowestBlock = 80;

void AppendEscaped(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
}

// One cell's glyph as HTML text.
void AppendGlyph(std::string& out, uint8_t byte) {
  std::string glyph;
  AppendUtf8(glyph, Cp437ToUnicode(byte));
  AppendEscaped(out, glyph);
}

void AppendScreen(std::string& out, const PageScreen& screen) {
  out += "<pre>";
  for (const std::vector<Cell>& row : screen.Rows) {
    size_t i = 0;
    while (i < row.size()) {
      const uint8_t colour = row[i].Colour & 15;
      out += "<span class=\"c";
      out += std::to_string(colour);
      out += "\">";
      for (; i < row.size() && (row[i].Colour & 15) == colour; ++i) AppendGlyph(out, row[i].Byte);
      out += "</span>";
    }
    out += '\n';
  }
  out += "</pre>\n";
}

size_t WidestRow(const std::vector<PageScreen>& screens) {
  size_t widest = kNarrowestBlock;
  for (const PageScreen& screen : screens) {
    for (const std::vector<Cell>& row : screen.Rows) widest = std::max(widest, row.size());
  }
  return widest;
}

}  // namespace

std::string_view CssColour(int colour) { return kCssColours[static_cast<size_t>(colour & 15)]; }

std::string DisplayedSiteName(std::string_view site_name) {
  const size_t end = site_name.find_last_not_of(' ');
  return Cp437ToUtf8(end == std::string_view::npos ? std::string_view() : site_name.substr(0, end + 1));
}

std::string WebPage(const std::vector<PageScreen>& screens, std::string_view site_name, std::string_view date_text) {
  const std::string site = DisplayedSiteName(site_name);
  std::string heading = site.empty() ? std::string("BBS statistics") : site + ": BBS statistics";
  heading += ' ';
  heading += Cp437ToUtf8(date_text);
  const size_t columns = WidestRow(screens);
  // Font size in hundredths of the window's width, so that `columns` cells and a margin fit.
  const double font_vw = 100.0 / (static_cast<double>(columns) * kCellWidthPerFontSize + 2.0);
  char font_size[32];
  std::snprintf(font_size, sizeof font_size, "%.3fvw", font_vw);

  std::string out;
  out += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
  out += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  out += "<meta name=\"generator\" content=\"korval " KORVAL_VERSION "\">\n<title>";
  AppendEscaped(out, heading);
  out += "</title>\n<style>\n";
  out += "html,body{margin:0;background:#000;color:#AAAAAA}\n";
  out += "body{padding:1em 0}\n";
  // The heading is for screen readers and search engines; the screens show the same.
  out += "h1{position:absolute;width:1px;height:1px;margin:0;overflow:hidden;clip:rect(0 0 0 0);white-space:nowrap}\n";
  out += "pre{display:block;width:" + std::to_string(columns) + "ch;margin:0 auto 1em;padding:0;";
  out += "font-family:\"DejaVu Sans Mono\",\"Liberation Mono\",Consolas,\"Courier New\",monospace;";
  out += "font-size:min(16px," + std::string(font_size) + ");";
  // Rows touch, so that the frames' lines join from row to row.
  out += "line-height:1;letter-spacing:0;font-variant-ligatures:none;white-space:pre;background:#000}\n";
  for (int colour = 0; colour < 16; ++colour) {
    out += ".c" + std::to_string(colour) + "{color:" + std::string(CssColour(colour)) + "}\n";
  }
  out += "</style>\n</head>\n<body>\n<h1>";
  AppendEscaped(out, heading);
  out += "</h1>\n";
  for (const PageScreen& screen : screens) AppendScreen(out, screen);
  out += "</body>\n</html>\n";
  return out;
}
