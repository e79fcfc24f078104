#pragma once

namespace ks {

class AudioSource;
class LoopBuffer;

// The platform's audio output, as the audio layer needs it.
class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    // The default output device, playing what `source` renders from the device's own thread.
    virtual bool open(AudioSource* source) = 0;
    virtual bool createBuffer(int index, LoopBuffer* loop) = 0;  // false: refused
    // After this returns, the source no longer reads the loop (nothing renders any more).
    virtual void releaseBuffer(int index) = 0;
    virtual void close() = 0;
    // True when the device pulls frames in real time on a thread of its own; false for a
    // device that the program (a test, an offline render) drives by calling render itself.
    virtual bool realTime() const { return false; }
};

}  // namespace ks
