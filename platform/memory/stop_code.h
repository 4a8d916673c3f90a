#pragma once

#include <functional>
#include <optional>

// Runs one step of a program, for the tests: the exit code of the RunStop that ended it, or
// kNoStop when the step ran to its end. Any other exception passes through.
std::optional<int> StopCode(const std::function<void()>& step);

constexpr std::optional<int> kNoStop;
