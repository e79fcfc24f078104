#pragma once
#include <cstdint>
#include <deque>
#include <mutex>
#include <utility>

#include "core/document/DocumentCodec.h"
#include "engine/TripleBuffer.h"

namespace ks::lv2 {

// The document the instrument plays, as its state is saved: the panel's values as run() last
// published them, and the board's picture of the document they came from. A host may save the
// state on its own thread while run() plays, and the worker reads documents on a third: run()
// only publishes values (copied into a slot made up front, never allocating), the boards are
// kept by the other threads under a lock, each numbered by the document it came with.
class DocumentKeeper {
public:
    explicit DocumentKeeper(const CoreDocument& start);

    // run()'s thread (or restore(), which never runs beside it): the values the engine plays
    // from now on, from the document numbered `generation`.
    void publish(const PanelValues& values, std::uint64_t generation);

    // Any thread but run()'s: keeps a new document's board; returns the number its values
    // are to be published with.
    std::uint64_t keepBoard(BoardPicture board);

    // Any thread but run()'s: the document as it stands, the board of the values published last.
    CoreDocument current();

private:
    struct Published {
        PanelValues values;
        std::uint64_t generation = 0;
    };
    TripleBuffer<Published> published_;
    std::mutex lock_;
    Published taken_;                 // the newest published, as current() last took it
    std::uint64_t nextGeneration_ = 1;
    std::deque<std::pair<std::uint64_t, BoardPicture>> boards_;  // oldest first
};

}  // namespace ks::lv2
