#pragma once

#include <functional>
#include <thread>

// A thread for work beside the run's own (reading ahead, say) that takes none of the signals the
// run acts on: they reach the run's thread, whose waits they end, as without the side thread.
std::thread StartSideThread(std::function<void()> work);
