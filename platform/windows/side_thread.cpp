#include "platform/side_thread.h"

// Console events come on a thread of their own anyway; the flags they raise are seen by all.
std::thread StartSideThread(std::function<void()> work) { return std::thread(std::move(work)); }
