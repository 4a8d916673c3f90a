#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "korval/bulletins/bulletin_rows.h"
#include "platform/pc_colours.h"

class Console;
class FileSystem;
struct RunState;
struct StatTable;

// The two notices on the console while the bulletins are written, 38 characters each.
constexpr std::string_view kAsciiBulletinNotice = "\xFE Creating ASCII Bulletin..... (DONE!)";
constexpr std::string_view kAnsiBulletinNotice = "\xFE Creating ANSI Bulletin...... (DONE!)";
constexpr int kAsciiNoticeColour = kLightGrey;
constexpr int kAnsiNoticeColour = kYellow;
constexpr int kAsciiNoticeRow = 9;
constexpr int kAnsiNoticeRow = 10;
constexpr int kNoticeColumn = 2;

// Every row of one bulletin screen in the given form, without line ends.
std::vector<std::string> ModemBulletinRows(const RunState& state, const RowForm& form);
std::vector<std::string> GeneralBulletinRows(const RunState& state, const RowForm& form);
std::vector<std::string> MessageBulletinRows(const RunState& state, const RowForm& form);
std::vector<std::string> DoorBulletinRows(const RunState& state, const RowForm& form);

// Each writes its bulletin's plain file (.BBS) and then its ANSI file (.CLR) in the bulletin
// directory, under the configured name or, in an append run, its work name. The modem writer
// shows the first notice before its plain file is created; the general writer the second one
// between its plain and its ANSI file. A failing file operation stops the run (StopOnIoError);
// the file being replaced keeps its previous content.
void WriteModemBulletin(Console& console, FileSystem& files, const RunState& state);
void WriteGeneralBulletin(Console& console, FileSystem& files, const RunState& state);
void WriteMessageBulletin(Console& console, FileSystem& files, const RunState& state);
void WriteDoorBulletin(Console& console, FileSystem& files, const RunState& state);

// The whole bulletin output of a run: the removal of temporary files a killed run left, the
// modem, general, message and door bulletins in that order, then in an append run the combined
// bulletin, then the removal of placeholder files.
void WriteBulletins(Console& console, FileSystem& files, const RunState& state);

// Shows one of the two notices at its place on the console.
void ShowBulletinNotice(Console& console, int colour, int row, std::string_view text);

// The count field of the counter of a keyword, named by its text in the keyword table.
std::string KeywordCountField(const StatTable& table, std::string_view keyword);
