/*
 * Maps upper-case letter key codes to tones 1..12 with a fixed switch; lower-case codes and every
 * other key give 0.
 */
#include "keyboard/KeyNoteMap.h"

namespace ks {

int ToneForKey(int keyCode) {
    switch (keyCode) {
        case 'Z': return 1;
        case 'S': return 2;
        case 'X': return 3;
        case 'D': return 4;
        case 'C': return 5;
        case 'V': return 6;
        case 'G': return 7;
        case 'B': return 8;
        case 'H': return 9;
        case 'N': return 10;
        case 'J': return 11;
        case 'M': return 12;
        default: return 0;
    }
}

}  // namespace ks
