#pragma once
// PNG pictures built from their bytes, without an image library: chunks with their checksums,
// headers of any size, image data deflated here. For the document codec's tests.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>
#include <zlib.h>

namespace ks::test {

inline const std::string kPng("\x89PNG\r\n\x1a\n", 8);

inline void putBigEndian(std::string& out, std::uint32_t v) {
    out += {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

inline std::uint32_t bigEndianAt(std::string_view bytes, std::size_t at) {
    const auto* u = reinterpret_cast<const unsigned char*>(bytes.data() + at);
    return (std::uint32_t(u[0]) << 24) | (std::uint32_t(u[1]) << 16) | (std::uint32_t(u[2]) << 8) | std::uint32_t(u[3]);
}

// One chunk: length, type, data and the checksum of type and data.
inline std::string chunk(std::string_view type, std::string_view data) {
    std::string out;
    putBigEndian(out, std::uint32_t(data.size()));
    const std::string typeAndData = std::string(type) + std::string(data);
    out += typeAndData;
    putBigEndian(out, std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(typeAndData.data()), uInt(typeAndData.size()))));
    return out;
}

inline std::string header(std::uint32_t width, std::uint32_t height, int bitDepth, int colourType) {
    std::string data;
    putBigEndian(data, width);
    putBigEndian(data, height);
    data += {char(bitDepth), char(colourType), char(0), char(0), char(0)};
    return chunk("IHDR", data);
}

inline std::string deflated(std::string_view raw, int level = Z_DEFAULT_COMPRESSION) {
    uLongf size = compressBound(uLong(raw.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()),
              level);
    out.resize(size);
    return out;
}

inline std::string inflatedFrom(std::string_view stream) {
    z_stream z = {};
    inflateInit(&z);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
    z.avail_in = uInt(stream.size());
    std::string out;
    char buffer[65536];
    int status = Z_OK;
    while (status == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        status = inflate(&z, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - z.avail_out);
    }
    inflateEnd(&z);
    return out;
}

struct ChunkView {
    std::string type;
    std::string data;
};

// The chunks of a well-formed PNG, in order.
inline std::vector<ChunkView> chunksOf(std::string_view png) {
    std::vector<ChunkView> chunks;
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::size_t length = bigEndianAt(png, at);
        chunks.push_back({std::string(png.substr(at + 4, 4)), std::string(png.substr(at + 8, length))});
        at += 12 + length;
    }
    return chunks;
}

inline std::vector<std::string> chunkTypesOf(std::string_view png) {
    std::vector<std::string> types;
    for (const ChunkView& c : chunksOf(png)) types.push_back(c.type);
    return types;
}

// An RGB picture, 8 bits a channel, of a pattern no palette holds; its image data split into
// `parts` chunks and `extra` inserted right after the header.
inline std::string rgbPng(int width, int height, unsigned seed = 1, int parts = 1, const std::string& extra = {}) {
    std::string raw;
    raw.reserve(std::size_t(height) * (1 + 3 * std::size_t(width)));
    std::uint32_t x = seed;
    for (int row = 0; row < height; ++row) {
        raw += char(0);  // filter type none
        for (int i = 0; i < 3 * width; ++i) raw += char((x = x * 1664525u + 1013904223u) >> 24);
    }
    const std::string data = deflated(raw);
    std::string png = kPng + header(std::uint32_t(width), std::uint32_t(height), 8, 2) + extra;
    const std::size_t part = (data.size() + std::size_t(parts) - 1) / std::size_t(parts);
    for (std::size_t at = 0; at < data.size(); at += part) png += chunk("IDAT", std::string_view(data).substr(at, part));
    return png + chunk("IEND", {});
}

// The PNG with its image data replaced by one chunk of `imageData`.
inline std::string withImageData(std::string_view png, std::string_view imageData) {
    std::string out = kPng;
    bool placed = false;
    for (const ChunkView& c : chunksOf(png)) {
        if (c.type != "IDAT") out += chunk(c.type, c.data);
        else if (!placed) out += chunk("IDAT", imageData), placed = true;
    }
    return out;
}

}  // namespace ks::test
