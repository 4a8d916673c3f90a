#pragma once

// Interrupt (Ctrl-Break at the terminal), termination, hang-up and the terminal's suspend key
// (Ctrl-Z) only raise a flag here; the next console call acts on it. The handlers are installed
// without SA_RESTART, so a blocked read returns EINTR and the reader can look at the flag. SIGPIPE
// is ignored: a closed pipe shows as a failed write.
void InstallSignalFlags();

// The signal that is waiting to be acted on, 0 for none. A termination or hang-up request comes
// before an interrupt, and each of them before a suspend request (SIGTSTP): the run ends anyway.
int PendingSignal();

// Forgets every signal received so far.
void ClearSignalFlags();

// Forgets the suspend request alone, as the suspend is made; the other flags stay.
void ClearSuspendRequest();
