#pragma once

#include <string>
#include <string_view>

// UTF-8 text as HTML text or an attribute's value: & < > " escaped.
void AppendHtml(std::string& out, std::string_view text);
std::string Html(std::string_view text);

// The colour a PC text screen shows for colour number 0 to 15, as CSS writes it ("#AA5500").
std::string_view CssColour(int colour);

// Whether text in PC colour 0 to 15 on the page's black meets the contrast that WCAG 2.1 AA asks
// of body text (4.5:1).
bool ReadableOnBlack(int colour);
