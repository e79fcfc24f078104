#pragma once
#include <QString>

namespace ks::test {

// `document_window_tests --hold-session MODE`: the window starts, then with kHoldUnsaved
// makes a change (tempo kHeldTempo, a red board), keeps it and prints "kept <session file>";
// with kHoldNothing it changes nothing and prints "up". Then it runs until it is killed.
inline const char* const kHoldSessionArgument = "--hold-session";
inline const QString kHoldUnsaved = "unsaved";
inline const QString kHoldNothing = "nothing";
inline constexpr int kHeldTempo = 321;

int holdSession(const QString& mode);

}  // namespace ks::test
