#pragma once

// Code page 437 glyphs that frames and titles are drawn with, one byte each.

// The double-line frame: corners, tees where a single line leaves it, its rule.
constexpr char kDoubleTopLeft = '\xD5';      // ╒
constexpr char kDoubleTopRight = '\xB8';     // ╕
constexpr char kDoubleLeftTee = '\xC6';      // ╞
constexpr char kDoubleRightTee = '\xB5';     // ╡
constexpr char kDoubleBottomLeft = '\xD4';   // ╘
constexpr char kDoubleBottomRight = '\xBE';  // ╛
constexpr char kDoubleHorizontal = '\xCD';   // ═

// The single-line box.
constexpr char kVertical = '\xB3';     // │
constexpr char kHorizontal = '\xC4';   // ─
constexpr char kTopLeft = '\xDA';      // ┌
constexpr char kTopRight = '\xBF';     // ┐
constexpr char kBottomLeft = '\xC0';   // └
constexpr char kBottomRight = '\xD9';  // ┘
constexpr char kLeftTee = '\xC3';      // ├
constexpr char kRightTee = '\xB4';     // ┤

// The small square of titles and notices.
constexpr char kSquare = '\xFE';  // ■
