#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "common/leftover_sweep.h"
#include "korval/bulletins/bulletin_notice.h"
#include "korval/bulletins/bulletin_rows.h"
#include "korval/bulletins/door_bulletin.h"
#include "korval/bulletins/general_bulletin.h"
#include "korval/bulletins/message_bulletin.h"
#include "korval/bulletins/modem_bulletin.h"
#include "korval/run_config.h"

struct RunState;

// One bulletin of the run: the RunConfig member that names it, the work name an append run writes
// it under, the builder of its rows, and the notices shown as its two files are written.
struct Bulletin {
  std::string RunConfig::*ConfiguredName = nullptr;
  std::string_view WorkName;
  std::vector<std::string> (*Rows)(const RunState& state, const RowForm& form) = nullptr;
  const Notice* BeforePlainFile = nullptr;  // shown before its plain file (.BBS) is begun
  const Notice* BeforeAnsiFile = nullptr;   // shown once that file is in place, before its ANSI file (.CLR)
};

// The bulletins in the order a run writes them, the order of the combined bulletin and of the web
// page. A new bulletin is the file of its rows and a row here; the compiler then asks for its
// RunConfig member, its work name (kWorkFileNames) and its line of KORVAL.CFG.
// clang-format off
constexpr auto kBulletinTable = std::to_array<Bulletin>({
    {&RunConfig::ModemBulletin,   kWorkFileNames[0], ModemBulletinRows,   &kAsciiBulletinNotice, nullptr},
    {&RunConfig::GeneralBulletin, kWorkFileNames[1], GeneralBulletinRows, nullptr,               &kAnsiBulletinNotice},
    {&RunConfig::MessageBulletin, kWorkFileNames[2], MessageBulletinRows, nullptr,               nullptr},
    {&RunConfig::DoorBulletin,    kWorkFileNames[3], DoorBulletinRows,    nullptr,               nullptr},
});
// clang-format on
// The leftover sweep of both programs knows every work name.
static_assert(kBulletinTable.size() == kWorkFileNames.size());

// The base name a bulletin is written under in this run: its work name in an append run, the
// configured name (used unchanged, even when empty) otherwise.
std::string_view BulletinBaseName(const RunConfig& config, const Bulletin& bulletin);
