#pragma once
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

namespace ks::test {

// The length in 16-bit mono frames that a RIFF or RF64 WAVE file's header states, as a player
// that trusts the header reads it (libsndfile reads on past a data size of 0); -1 when the
// file has no such header.
inline std::int64_t framesStatedInWavHeader(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char head[12];
    if (!in.read(head, 12)) return -1;
    const bool rf64 = std::memcmp(head, "RF64", 4) == 0;
    if ((!rf64 && std::memcmp(head, "RIFF", 4) != 0) || std::memcmp(head + 8, "WAVE", 4) != 0) return -1;
    auto little = [](const unsigned char* p, int bytes) {
        std::uint64_t v = 0;
        for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
        return v;
    };
    std::uint64_t ds64DataSize = 0;
    for (int chunks = 0; chunks < 64; ++chunks) {
        unsigned char chunk[8];
        if (!in.read(reinterpret_cast<char*>(chunk), 8)) return -1;
        const std::uint64_t size = little(chunk + 4, 4);
        if (std::memcmp(chunk, "data", 4) == 0) {
            const std::uint64_t bytes = rf64 && size == 0xFFFFFFFFu ? ds64DataSize : size;
            return static_cast<std::int64_t>(bytes / 2);
        }
        if (std::memcmp(chunk, "ds64", 4) == 0 && size >= 16) {
            unsigned char sizes[16];
            if (!in.read(reinterpret_cast<char*>(sizes), 16)) return -1;
            ds64DataSize = little(sizes + 8, 8);
            in.seekg(static_cast<std::streamoff>(size - 16 + (size & 1)), std::ios::cur);
            continue;
        }
        in.seekg(static_cast<std::streamoff>(size + (size & 1)), std::ios::cur);
    }
    return -1;
}

}  // namespace ks::test
