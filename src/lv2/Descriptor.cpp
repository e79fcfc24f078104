// The library's one exported symbol, and the C functions a host calls through it.
#include <lv2/core/lv2.h>

#include <new>

#include "lv2/Instrument.h"
#include "lv2/PluginPorts.h"

namespace ks::lv2 {
namespace {

Instrument* self(LV2_Handle handle) { return static_cast<Instrument*>(handle); }

LV2_Handle instantiate(const LV2_Descriptor*, double rate, const char*, const LV2_Feature* const* features) {
    try {
        return Instrument::create(rate, features).release();
    } catch (const std::bad_alloc&) {
        return nullptr;  // the host learns that the instrument could not be made
    }
}

void connectPort(LV2_Handle handle, std::uint32_t port, void* data) { self(handle)->connect(port, data); }
void activate(LV2_Handle) {}
void run(LV2_Handle handle, std::uint32_t frames) { self(handle)->run(frames); }
void deactivate(LV2_Handle) {}
void cleanup(LV2_Handle handle) { delete self(handle); }
const void* extensionData(const char*) { return nullptr; }

const LV2_Descriptor descriptor = {kPluginUri, instantiate, connectPort, activate, run, deactivate, cleanup, extensionData};

}  // namespace
}  // namespace ks::lv2

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(std::uint32_t index) {
    return index == 0 ? &ks::lv2::descriptor : nullptr;
}
