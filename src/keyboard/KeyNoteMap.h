#pragma once

namespace ks {

// The tone of a key code (upper-case letter codes), or 0 for a key that plays nothing.
// Z S X D C V G B H N J M play tones 1..12, laid out like one octave of piano keys.
int ToneForKey(int keyCode);

}  // namespace ks
