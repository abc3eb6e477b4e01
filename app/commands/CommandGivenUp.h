#pragma once

// Thrown to end a whole command at once: the user gave it up (Esc during one of its transfers,
// "Cancelar" in a dialog it opened) or the window is closing. It is not a failure: the command's
// handler catches it, shows no failure box for it and puts back what the command changed.
// Deliberately not an std::exception, so that nothing that reports failures takes it for one.
class ECommandGivenUp final {};
