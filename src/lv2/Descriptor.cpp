// The library's one exported symbol, and the C functions a host calls through it. Nothing
// thrown inside ever reaches the host.
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/worker/worker.h>

#include <cstring>
#include <new>

#include "lv2/Instrument.h"
#include "lv2/PluginPorts.h"

namespace ks::lv2 {
namespace {

// The handle is the pointer that instantiate released, so this cast holds only for handles made
// there.
Instrument* self(LV2_Handle handle) { return static_cast<Instrument*>(handle); }

LV2_Handle instantiate(const LV2_Descriptor*, double rate, const char*, const LV2_Feature* const* features) {
    try {
        // release() passes ownership to the host, and cleanup() deletes it; create() may also
        // return null for a refused rate or a missing URID map, which the host sees just as it
        // sees a throw.
        return Instrument::create(rate, features).release();
    } catch (...) {
        return nullptr;  // the host learns that the instrument could not be made
    }
}

void connectPort(LV2_Handle handle, std::uint32_t port, void* data) { self(handle)->connect(port, data); }
// Nothing to do on activate or deactivate: the instrument is ready once created.
void activate(LV2_Handle) {}
void run(LV2_Handle handle, std::uint32_t frames) { self(handle)->run(frames); }
void deactivate(LV2_Handle) {}
void cleanup(LV2_Handle handle) { delete self(handle); }

LV2_State_Status save(LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle state, std::uint32_t,
                      const LV2_Feature* const*) {
    try {
        return self(handle)->save(store, state);
    } catch (...) {
        return LV2_STATE_ERR_UNKNOWN;
    }
}

LV2_State_Status restore(LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle state, std::uint32_t,
                         const LV2_Feature* const*) {
    try {
        return self(handle)->restore(retrieve, state);
    } catch (...) {
        return LV2_STATE_ERR_UNKNOWN;
    }
}

LV2_Worker_Status work(LV2_Handle handle, LV2_Worker_Respond_Function respond, LV2_Worker_Respond_Handle responder,
                       std::uint32_t size, const void* data) {
    try {
        return self(handle)->work(respond, responder, size, data);
    } catch (...) {
        return LV2_WORKER_ERR_UNKNOWN;
    }
}

LV2_Worker_Status workResponse(LV2_Handle handle, std::uint32_t size, const void* data) {
    // Runs on the audio thread between run() calls and stages the document that work() produced.
    return self(handle)->workResponse(size, data);
}

const LV2_State_Interface stateInterface = {save, restore};
// The third member, the end-of-run hook, is not offered.
const LV2_Worker_Interface workerInterface = {work, workResponse, nullptr};

// Hosts ask by URI; an unknown URI gets null, meaning the extension is not offered.
const void* extensionData(const char* uri) {
    if (std::strcmp(uri, LV2_STATE__interface) == 0) return &stateInterface;
    if (std::strcmp(uri, LV2_WORKER__interface) == 0) return &workerInterface;
    return nullptr;
}

const LV2_Descriptor descriptor = {kPluginUri, instantiate, connectPort, activate, run, deactivate, cleanup, extensionData};

}  // namespace
}  // namespace ks::lv2

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(std::uint32_t index) {
    // The library holds one plugin: index 0 is it, and any higher index ends the host's
    // enumeration.
    return index == 0 ? &ks::lv2::descriptor : nullptr;
}
