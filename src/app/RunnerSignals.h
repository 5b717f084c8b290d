#pragma once

// Ctrl-C and SIGTERM as the Abort button: the first one is noted for the run to pick up at its next
// check; a second one ends the program at once, as the default action does.

void installInterruptHandlers();
bool interruptRequested();
