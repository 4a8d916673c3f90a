#pragma once

#include <string>
#include <vector>

#include "korval/bulletins/bulletin_rows.h"

struct RunState;

// Every row of the message bulletin screen in the given form, without line ends.
std::vector<std::string> MessageBulletinRows(const RunState& state, const RowForm& form);
