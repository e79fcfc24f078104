#pragma once
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>

#include "OfflineReference.h"
#include "core/document/DocumentCodec.h"
#include "engine/PanelImage.h"

namespace ks::test {

// A board with a drawing on it: a 333 x 333 RGB picture with a white diagonal, as a PNG the
// codec takes (its chunks, checksums and image data made here with zlib).
inline std::string drawnBoardPng() {
    constexpr std::uint32_t kSide = 333;
    std::string raw;
    for (std::uint32_t y = 0; y < kSide; ++y) {
        raw.push_back('\0');  // no filter
        for (std::uint32_t x = 0; x < kSide; ++x) raw.append(3, (x == y || x + 1 == y) ? '\xff' : '\0');
    }
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
              static_cast<uLong>(raw.size()), 9);
    packed.resize(packedSize);
    auto be32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
    };
    auto chunk = [&](const std::string& type, const std::string& data) {
        const std::string body = type + data;
        const auto crc = static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
        return be32(static_cast<std::uint32_t>(data.size())) + body + be32(crc);
    };
    const std::string header = be32(kSide) + be32(kSide) + std::string{8, 2, 0, 0, 0};  // 8-bit RGB
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", packed) + chunk("IEND", "");
}

// A pattern every step of which sounds a tone of its own, decaying to silence within the step,
// at a length of 13 and a tempo of 60 ms: a step played for another is heard at once.
inline CoreDocument busyDocument(int seed = 0) {
    CoreDocument d = blankDocument();
    for (int i = 0; i < kSteps; ++i) {
        d.values.steps[0][static_cast<std::size_t>(i)] = 1 + (i * 7 + seed) % 24;  // tone
        d.values.steps[1][static_cast<std::size_t>(i)] = (i + seed) % 8;          // shape 1
        d.values.steps[2][static_cast<std::size_t>(i)] = (i * 3) % 8;             // shape 2
        d.values.steps[3][static_cast<std::size_t>(i)] = (i * 11) % 60;           // AM 1
        d.values.steps[5][static_cast<std::size_t>(i)] = i % 3 == 0 ? 0 : 40;     // FM
        d.values.steps[6][static_cast<std::size_t>(i)] = 60 + i % 40;             // volume
        d.values.steps[7][static_cast<std::size_t>(i)] = 5 + i % 10;              // decay
    }
    d.values.Slider6 = 13;
    d.values.Slider9 = 3;
    d.values.sltempo = 60;
    d.values.drawMode = 1;
    d.board.png = drawnBoardPng();
    return d;
}

inline PanelImage imageOf(const PanelValues& v) {
    PanelImage image;
    for (int r = 0; r < kStepRowCount; ++r)
        for (int i = 0; i < kSteps; ++i)
            image.rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(i)] =
                static_cast<std::int16_t>(v.steps[static_cast<std::size_t>(r)][static_cast<std::size_t>(i)]);
    image.Slider6 = static_cast<std::int16_t>(v.Slider6);
    image.Slider9 = static_cast<std::int16_t>(v.Slider9);
    image.sltempo = static_cast<std::int16_t>(v.sltempo);
    return image;
}

// A whole panel landing at a sample of the reference's timeline.
inline void panelAt(OfflineReference& ref, double sample, const PanelValues& values) {
    EngineEvent at;
    at.clock = EventClock::Timeline;
    at.timeNs = SoundEngine::timelineNs(sample);
    ASSERT_TRUE(ref.engine().postExternalPanel(0, imageOf(values), at));
}

}  // namespace ks::test
