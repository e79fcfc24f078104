#include "lv2/DocumentKeeper.h"

namespace ks::lv2 {

DocumentKeeper::DocumentKeeper(const CoreDocument& start) {
    boards_.emplace_back(0, start.board);
    taken_ = Published{start.values, 0};
    published_.back() = taken_;
    published_.publish();
}

void DocumentKeeper::publish(const PanelValues& values, std::uint64_t generation) {
    Published& slot = published_.back();
    slot.values = values;
    slot.generation = generation;
    published_.publish();
}

std::uint64_t DocumentKeeper::keepBoard(BoardPicture board) {
    std::lock_guard<std::mutex> hold(lock_);
    const std::uint64_t generation = nextGeneration_++;
    boards_.emplace_back(generation, std::move(board));
    return generation;
}

CoreDocument DocumentKeeper::current() {
    std::lock_guard<std::mutex> hold(lock_);
    if (published_.take()) taken_ = published_.front();
    // Boards of documents the values have left behind go; a newer one whose values are still on
    // their way to run() stays.
    while (boards_.size() > 1 && boards_.front().first < taken_.generation) boards_.pop_front();
    CoreDocument document;
    document.values = taken_.values;
    for (const auto& [generation, board] : boards_)
        if (generation == taken_.generation) document.board = board;
    return document;
}

}  // namespace ks::lv2
