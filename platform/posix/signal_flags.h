#pragma once

#include <signal.h>

// Interrupt (Ctrl-Break at the terminal), termination, hang-up, quit (Ctrl-\), the terminal's
// suspend key (Ctrl-Z) and a change of the window's size only raise a flag here; the next console
// call acts on it. The handlers are installed without SA_RESTART, so a blocked call returns EINTR
// and the caller can look at the flags. SIGPIPE is ignored: a closed pipe shows as a failed write.
// Installing twice changes nothing.
void InstallSignalFlags();

// The signal that is waiting to be acted on, 0 for none. A termination, hang-up or quit request
// comes before an interrupt, and each of them before a suspend request (SIGTSTP): the run ends
// anyway. A change of size is no signal here (see TakeResize).
int PendingSignal();

// Whether a signal that ends the run (interrupt, termination, hang-up, quit) is waiting.
bool EndRequested();

// Forgets every signal received so far, a change of size included.
void ClearSignalFlags();

// Forgets the suspend request alone, as the suspend is made; the other flags stay.
void ClearSuspendRequest();

// Whether the window changed its size since the last call; forgets it.
bool TakeResize();
bool ResizePending();

// The signals these flags note, for a wait that blocks them and lets ppoll take them (so that
// one that comes between the look at the flags and the wait still ends the wait).
sigset_t FlaggedSignals();
