#pragma once

// What screen readers are told of the parts whose interfaces Qt's own would tell wrongly:
// - an hour frame is one object, named by the window after what it shows (its parts stay
//   inside it); its separator line is no part of it;
// - of a tab row that has the keyboard focus, only its current tab says "focused": Qt's own tabs
//   say so of the current tab always, and the row and its page control said so as well.
namespace AccessibleParts {

// Makes these interfaces the ones Qt gives; before any interface is asked for (Qt keeps each
// it made). Once per program; later calls do nothing.
void Install();

} // namespace AccessibleParts
