#pragma once

#include <string>
#include <vector>

#include "korval/bulletins/bulletin_rows.h"

struct RunState;

// Every row of the modem bulletin screen in the given form, without line ends.
std::vector<std::string> ModemBulletinRows(const RunState& state, const RowForm& form);
