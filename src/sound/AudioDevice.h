#pragma once

namespace ks {

class LoopBuffer;

// The platform's audio output, as the audio layer needs it.
class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    virtual bool open() = 0;                              // the default output device
    virtual bool createBuffer(int index, LoopBuffer* loop) = 0;  // false: refused
    virtual void releaseBuffer(int index) = 0;            // the loop is no longer read after this
    virtual void close() = 0;
    // Called now and then from the UI thread: a device that lost its server may reopen here.
    virtual void maintain() {}
};

}  // namespace ks
