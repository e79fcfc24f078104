#pragma once
#include <cstdint>

namespace ks {

// The file's name and version, written at its top. Version 1 keyed the panel's values by
// the controls' names; version 2 keys them by the parameter table's plain keys. Both are read.
inline constexpr const char* kDocumentFormatName = "kreidon-synth-document";
inline constexpr int kDocumentFormatVersion = 2;
inline constexpr const char* kDocumentSuffix = "ksynth";

// No file larger than this is read: a heavily drawn board is a few hundred KiB.
inline constexpr std::int64_t kMaxDocumentBytes = 16 * 1024 * 1024;

// The board's drawing area in logical pixels (333 x 333), and the device pixel ratios
// a board may be kept at.
inline constexpr int kBoardLogicalSize = 333;
inline constexpr double kMinBoardPixelRatio = 1.0;
inline constexpr double kMaxBoardPixelRatio = 4.0;

// A board's PNG: at most this many chunks of any kind (a full board as this program writes
// it has a few hundred at most), and image data that inflates to at most this many bytes
// beyond what the header's size needs.
inline constexpr int kMaxBoardPngChunks = 16384;
inline constexpr std::int64_t kBoardPngInflateSlack = 4096;

}  // namespace ks
