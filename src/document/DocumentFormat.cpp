#include "document/DocumentFormat.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QList>
#include <cstring>

namespace ks {
namespace {

// The colours of a picture, or nothing when there are more than a palette image holds.
std::optional<QList<QRgb>> coloursOf(const QImage& rgb) {
    QList<QRgb> table;
    QRgb last = 0;
    bool any = false;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb c = line[x] | 0xFF000000u;
            if (any && c == last) continue;  // runs of one colour are the common case
            any = true;
            last = c;
            if (!table.contains(c)) {
                if (table.size() == 256) return std::nullopt;
                table.append(c);
            }
        }
    }
    return table;
}

std::string encodeBoard(const QImage& board) {
    QImage rgb = board.format() == QImage::Format_RGB32 ? board : board.convertToFormat(QImage::Format_RGB32);
    rgb.setDevicePixelRatio(1.0);  // the ratio is kept in the JSON, not in the PNG
    // A drawing is black with lines of the palette's eight colours: as a palette image it
    // is a few times smaller and quicker to write, and still exact. A picture of more
    // colours is written as it is.
    if (const auto table = coloursOf(rgb))
        rgb = rgb.convertToFormat(QImage::Format_Indexed8, *table, Qt::ThresholdDither | Qt::AvoidDither);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setQuality(50);  // a middle zlib level: small files, quick writes
    writer.write(rgb);
    return png.toStdString();
}

}  // namespace

CoreDocument coreDocumentOf(const Document& d) {
    return CoreDocument{d.values, BoardPicture{encodeBoard(d.board), d.board.devicePixelRatio(), d.board.width(),
                                               d.board.height()}};
}

std::optional<Document> documentFromCore(const CoreDocument& core, QString* reason) {
    const QByteArray png = QByteArray::fromRawData(core.board.png.data(), qsizetype(core.board.png.size()));
    QBuffer buffer;
    buffer.setData(png);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    QImage decoded;
    if (!reader.read(&decoded) || decoded.size() != QSize(core.board.width, core.board.height)) {
        if (reason) *reason = QString("The drawing is damaged: %1.").arg(reader.errorString());
        return std::nullopt;
    }
    // The pixels alone, in a fresh image: nothing else the decoder took from the file (a colour
    // space, a resolution) goes with the board into the files it is written to again.
    const QImage pixels = decoded.convertToFormat(QImage::Format_RGB32);
    Document d{core.values, QImage(pixels.size(), QImage::Format_RGB32)};
    for (int y = 0; y < d.board.height(); ++y)
        std::memcpy(d.board.scanLine(y), pixels.constScanLine(y), std::size_t(d.board.width()) * 4);
    d.board.setDevicePixelRatio(core.board.devicePixelRatio);
    return d;
}

QByteArray encodeDocument(const Document& d, const SessionInfo* session) {
    const SessionRecord record{session ? session->documentPath.toStdString() : std::string(),
                               session && session->modified};
    const std::string bytes = encodeDocumentBytes(coreDocumentOf(d), session ? &record : nullptr);
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

DocumentReadResult decodeDocument(const QByteArray& bytes) {
    DocumentReadResult result;
    DocumentCodecResult read = decodeDocumentBytes(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    if (read.ok()) {
        result.document = documentFromCore(*read.document, &result.reason);
        if (!result.document) result.problem = DocumentProblem::BadBoard;
    } else {
        result.problem = read.problem;
        result.reason = QString::fromStdString(read.reason);
    }
    if (result.document) {
        result.session.documentPath = QString::fromStdString(read.session.documentPath);
        result.session.modified = read.session.modified;
    }
    return result;
}

}  // namespace ks
