#pragma once

#include <string_view>

#include "korcolor/colour_choice.h"

class Console;

constexpr int kPreviewRows = 21;
constexpr int kPreviewWidth = 79;
// The row below the preview, where the prompts stand.
constexpr int kPromptRow = 22;

// The sample bulletin's bottom text line, in dark grey: 75 characters.
constexpr std::string_view kPreviewFooter =
    "    KORCOLOR colour set-up: + and - change the colour, Enter accepts it    ";

// Clears the screen and draws the sample bulletin on rows 1 to 21, each 79 characters and ended
// by a line break, every piece in its role's colour; leaves the cursor at the start of row 22.
void DrawPreview(Console& console, const ColourChoice& choice);
