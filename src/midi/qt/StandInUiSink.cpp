/*
 * Turns each performance event into a closure queued to the UI object's thread. `pending_` counts
 * closures queued but not yet run, and `post` uses that count to drop droppable events past
 * `kMaxPending`.
 */
#include "midi/qt/StandInUiSink.h"

#include <QMetaObject>

#include "keyboard/KeyNoteMap.h"

namespace ks {

// Letters are scanned A to Z. When two letters give the same tone, the later letter is kept.
StandInUiSink::StandInUiSink(Synth& synth, QObject* ui) : synth_(synth), ui_(ui) {
    // The key of each tone, from the key note map itself.
    for (int key = 'A'; key <= 'Z'; ++key)
        if (const int tone = ToneForKey(key); tone >= 1 && tone <= 12) keyForTone_[tone] = key;
}

template <class Call>
void StandInUiSink::post(Call call, bool mayDrop) {
    // The check and the increment are separate steps, so callers on several threads can pass the
    // bound by a few.
    if (mayDrop && pending_.load(std::memory_order_relaxed) >= kMaxPending) return;
    pending_.fetch_add(1, std::memory_order_relaxed);
    QMetaObject::invokeMethod(
        ui_,
        [this, call] {
            // The count drops before the call runs, so a slow call does not hold back new events.
            pending_.fetch_sub(1, std::memory_order_relaxed);
            call();
        },
        Qt::QueuedConnection);
}

void StandInUiSink::noteOn(int tone, std::int64_t) {
    // Only tones 1..12 have an entry in `keyForTone_`.
    if (tone < 1 || tone > 12) return;
    const int key = keyForTone_[tone];
    post([this, key] { synth_.keyDown(key); }, true);
}

void StandInUiSink::noteOff(std::int64_t) {
    post([this] { synth_.keyUp(); }, false);
}

void StandInUiSink::start(std::int64_t) {
    post([this] { synth_.play(); }, true);
}

void StandInUiSink::resume(std::int64_t) {
    // "play" without going back to step 0.
    post([this] {
        synth_.panel.Picture3.setColour(colours::green);
        synth_.panel.Timer3.setEnabled(true);
    }, true);
}

void StandInUiSink::stop(std::int64_t) {
    post([this] { synth_.stop(); }, false);
}

void StandInUiSink::followTempo(int periodMs, std::int64_t) {
    // Clamping keeps the period within sltempo's 1..1600, so `setValue` never refuses it; for
    // example, 2000 becomes 1600.
    post([this, periodMs] { synth_.panel.sltempo.setValue(synth_.panel.sltempo.clamp(periodMs)); }, true);
}

}  // namespace ks
