/*
 * Holds the URIDs the instrument matches incoming atoms against and forges outgoing ones with.
 * These cover the atom types, MIDI events, time:Position keys, patch messages, the host's maximum
 * block length option, and the instrument's own pattern file property and state key. Each URI is
 * mapped by one call to the host's URID map, in the constructor, so later code compares integers
 * instead of strings.
 */
#pragma once
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/midi/midi.h>
#include <lv2/patch/patch.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>

#include "lv2/PluginPorts.h"

namespace ks::lv2 {

// Every URI the instrument reads or writes, mapped once when it is made.
struct Uris {
    // map must not be null, since every field dereferences it; Instrument::create returns null
    // when the host offers no URID mapping, so this is never reached without one.
    explicit Uris(LV2_URID_Map* map)
        : atomBlank(map->map(map->handle, LV2_ATOM__Blank)),
          atomObject(map->map(map->handle, LV2_ATOM__Object)),
          atomFloat(map->map(map->handle, LV2_ATOM__Float)),
          atomDouble(map->map(map->handle, LV2_ATOM__Double)),
          atomInt(map->map(map->handle, LV2_ATOM__Int)),
          atomLong(map->map(map->handle, LV2_ATOM__Long)),
          atomPath(map->map(map->handle, LV2_ATOM__Path)),
          atomString(map->map(map->handle, LV2_ATOM__String)),
          atomURID(map->map(map->handle, LV2_ATOM__URID)),
          atomSequence(map->map(map->handle, LV2_ATOM__Sequence)),
          atomChunk(map->map(map->handle, LV2_ATOM__Chunk)),
          midiEvent(map->map(map->handle, LV2_MIDI__MidiEvent)),
          timePosition(map->map(map->handle, LV2_TIME__Position)),
          timeSpeed(map->map(map->handle, LV2_TIME__speed)),
          timeBeat(map->map(map->handle, LV2_TIME__beat)),
          timeBar(map->map(map->handle, LV2_TIME__bar)),
          timeBarBeat(map->map(map->handle, LV2_TIME__barBeat)),
          timeBeatsPerBar(map->map(map->handle, LV2_TIME__beatsPerBar)),
          timeBeatUnit(map->map(map->handle, LV2_TIME__beatUnit)),
          timeBeatsPerMinute(map->map(map->handle, LV2_TIME__beatsPerMinute)),
          patchSet(map->map(map->handle, LV2_PATCH__Set)),
          patchGet(map->map(map->handle, LV2_PATCH__Get)),
          patchProperty(map->map(map->handle, LV2_PATCH__property)),
          patchValue(map->map(map->handle, LV2_PATCH__value)),
          maxBlockLength(map->map(map->handle, LV2_BUF_SIZE__maxBlockLength)),
          patternFile(map->map(map->handle, kPatternFileUri)),
          document(map->map(map->handle, kDocumentUri)) {}

    // Both Blank and Object are kept because LV2 hosts may send objects under either type.
    LV2_URID atomBlank, atomObject, atomFloat, atomDouble, atomInt, atomLong, atomPath, atomString, atomURID, atomSequence, atomChunk;
    LV2_URID midiEvent;
    // The time:Position keys that readPosition may find in a host's position object.
    LV2_URID timePosition, timeSpeed, timeBeat, timeBar, timeBarBeat, timeBeatsPerBar, timeBeatUnit, timeBeatsPerMinute;
    // The patch message types and keys used to set and announce the pattern file path.
    LV2_URID patchSet, patchGet, patchProperty, patchValue;
    // The buf-size option that names the host's largest block; without it kDefaultMaxBlock
    // applies.
    LV2_URID maxBlockLength;
    // The project's own URNs from PluginPorts.h, mapped like any other URI.
    LV2_URID patternFile, document;
};

}  // namespace ks::lv2
