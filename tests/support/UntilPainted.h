#pragma once

// Runs the event loop until two rounds in a row deliver no paint event to any widget: the
// windows' backing stores then hold all that was asked to be painted.
void UntilPainted();
