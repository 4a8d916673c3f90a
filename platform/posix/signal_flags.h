#pragma once

// Interrupt (Ctrl-Break at the terminal), termination and hang-up only raise a flag here; the
// next console call acts on it. The handlers are installed without SA_RESTART, so a blocked read
// returns EINTR and the reader can look at the flag. SIGPIPE is ignored: a closed pipe shows as a
// failed write.
void InstallSignalFlags();

// The signal that is waiting to be acted on, 0 for none. A termination or hang-up request comes
// before an interrupt.
int PendingSignal();

// Forgets every signal received so far.
void ClearSignalFlags();
