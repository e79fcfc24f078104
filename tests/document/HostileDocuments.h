#pragma once
// Hostile board pictures and the documents that carry them, built here from their bytes:
// compressed-text bombs, image data that inflates to gigabytes, thousands of chunks, sizes
// no board has, chunks cut short or with wrong checksums. Used by the tests, the fuzzer's
// seeds and the benchmark of opening them.
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QList>
#include <zlib.h>

#include "document/Document.h"
#include "document/DocumentFormat.h"

namespace ks::test {

inline const QByteArray kPngSignature("\x89PNG\r\n\x1a\n", 8);

inline void appendBigEndian32(QByteArray& out, quint32 v) {
    const char bytes[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    out.append(bytes, 4);
}

inline quint32 bigEndian32(const QByteArray& bytes, qsizetype at) {
    const auto* u = reinterpret_cast<const unsigned char*>(bytes.constData() + at);
    return (quint32(u[0]) << 24) | (quint32(u[1]) << 16) | (quint32(u[2]) << 8) | quint32(u[3]);
}

// One chunk: length, type, data and the checksum of type and data.
inline QByteArray pngChunk(const QByteArray& type, const QByteArray& data) {
    QByteArray out;
    appendBigEndian32(out, quint32(data.size()));
    const QByteArray typeAndData = type + data;
    out += typeAndData;
    appendBigEndian32(out, quint32(crc32(0, reinterpret_cast<const Bytef*>(typeAndData.constData()), uInt(typeAndData.size()))));
    return out;
}

inline QByteArray pngHeader(quint32 width, quint32 height, int bitDepth, int colourType, int interlace = 0) {
    QByteArray data;
    appendBigEndian32(data, width);
    appendBigEndian32(data, height);
    data += char(bitDepth);
    data += char(colourType);
    data += char(0);  // deflate
    data += char(0);  // adaptive filtering
    data += char(interlace);
    return pngChunk("IHDR", data);
}

struct PngChunkView {
    QByteArray type;
    qsizetype at;  // where the chunk begins (its length field)
    qsizetype size;  // all of it, length to checksum
};

// The chunks of a well-formed PNG, in order.
inline QList<PngChunkView> pngChunks(const QByteArray& png) {
    QList<PngChunkView> chunks;
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const qsizetype size = 12 + qsizetype(bigEndian32(png, at));
        chunks.append({png.mid(at + 4, 4), at, size});
        at += size;
    }
    return chunks;
}

inline QList<QByteArray> pngChunkTypes(const QByteArray& png) {
    QList<QByteArray> types;
    for (const PngChunkView& c : pngChunks(png)) types.append(c.type);
    return types;
}

// `extra` inserted right after the header chunk.
inline QByteArray withChunksAfterHeader(const QByteArray& png, const QByteArray& extra) {
    const qsizetype afterHeader = 8 + 12 + 13;
    return png.left(afterHeader) + extra + png.mid(afterHeader);
}

// The PNG with its image data chunks replaced by one holding `imageData`.
inline QByteArray withImageData(const QByteArray& png, const QByteArray& imageData) {
    QByteArray out = kPngSignature;
    bool placed = false;
    for (const PngChunkView& c : pngChunks(png)) {
        if (c.type != "IDAT") {
            out += png.mid(c.at, c.size);
        } else if (!placed) {
            out += pngChunk("IDAT", imageData);
            placed = true;
        }
    }
    return out;
}

// All the image data of a PNG, as one zlib stream.
inline QByteArray imageDataOf(const QByteArray& png) {
    QByteArray data;
    for (const PngChunkView& c : pngChunks(png))
        if (c.type == "IDAT") data += png.mid(c.at + 8, c.size - 12);
    return data;
}

inline QByteArray zlibOf(const QByteArray& raw, int level = Z_DEFAULT_COMPRESSION) {
    uLongf size = compressBound(uLong(raw.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.constData()),
              uLong(raw.size()), level);
    out.truncate(qsizetype(size));
    return out;
}

inline QByteArray inflated(const QByteArray& stream) {
    z_stream z = {};
    inflateInit(&z);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.constData()));
    z.avail_in = uInt(stream.size());
    QByteArray out;
    char buffer[65536];
    int status = Z_OK;
    while (status == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        status = inflate(&z, Z_NO_FLUSH);
        out.append(buffer, qsizetype(sizeof buffer - z.avail_out));
    }
    inflateEnd(&z);
    return out;
}

// A whole, valid zlib stream of `mebibytes` MiB of zero bytes, made of one compressed MiB
// repeated: a few KiB per MiB (about 1 KiB at the best level), however large it claims to be.
inline QByteArray zerosStream(qint64 mebibytes) {
    const QByteArray zeros(1 << 20, '\0');
    z_stream z = {};
    deflateInit(&z, Z_BEST_COMPRESSION);
    QByteArray block(qsizetype(deflateBound(&z, uLong(zeros.size()))) + 64, Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.constData()));
    z.avail_in = uInt(zeros.size());
    z.next_out = reinterpret_cast<Bytef*>(block.data());
    z.avail_out = uInt(block.size());
    // A full flush ends the block on a byte boundary with no reference behind it: the same
    // bytes may follow themselves any number of times.
    deflate(&z, Z_FULL_FLUSH);
    block.truncate(qsizetype(block.size() - z.avail_out));
    const QByteArray header = block.left(2);
    const QByteArray body = block.mid(2);
    deflateEnd(&z);
    QByteArray stream = header;
    stream.reserve(2 + body.size() * mebibytes + 8);
    const uLong oneMebibyte = adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(zeros.constData()), uInt(zeros.size()));
    uLong checksum = adler32(0, nullptr, 0);
    for (qint64 i = 0; i < mebibytes; ++i) {
        stream += body;
        checksum = adler32_combine(checksum, oneMebibyte, z_off_t(zeros.size()));
    }
    stream += QByteArray("\x03\x00", 2);  // a last, empty block of fixed codes
    appendBigEndian32(stream, quint32(checksum));
    return stream;
}

// The board's picture as the program writes it.
inline QByteArray boardPng(const Document& d) {
    const QByteArray json = encodeDocument(d);
    const qsizetype from = json.indexOf("\"png\": \"") + 8;
    return QByteArray::fromBase64(json.mid(from, json.indexOf('"', from) - from));
}

// The document with its board's picture replaced by `png`.
inline QByteArray documentWithPng(const Document& d, const QByteArray& png) {
    QByteArray json = encodeDocument(d);
    const qsizetype from = json.indexOf("\"png\": \"") + 8;
    return json.replace(from, json.indexOf('"', from) - from, png.toBase64());
}

// A compressed text chunk whose text is `mebibytes` MiB of zeros.
inline QByteArray zTxtBomb(qint64 mebibytes) {
    return pngChunk("zTXt", QByteArray("Comment\0\0", 9) + zerosStream(mebibytes));
}

}  // namespace ks::test
