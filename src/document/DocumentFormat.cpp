#include "document/DocumentFormat.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <cstring>

#include "document/BoardPng.h"
#include "document/DocumentLimits.h"

namespace ks {
namespace {

QString colourName(Colour c) { return QString::asprintf("#%02x%02x%02x", redOf(c), greenOf(c), blueOf(c)); }

// The key of a parameter in a file of the given version: version 1 named the controls.
QString panelKey(const PanelParameter& p, int version) {
    const std::string_view key = version == 1 ? p.control : p.key;
    return QString::fromLatin1(key.data(), qsizetype(key.size()));
}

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

QByteArray encodeBoard(const QImage& board) {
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
    return png;
}

// A failure while reading: the problem and its reason, carried out of the checks.
struct Failure {
    DocumentProblem problem;
    QString reason;
};

class Reader {
public:
    std::optional<Failure> failure;

    bool failed() const { return failure.has_value(); }
    void fail(DocumentProblem p, const QString& reason) {
        if (!failure) failure = Failure{p, reason};
    }

    // A value that must be there.
    QJsonValue need(const QJsonObject& o, const QString& key, const QString& path) {
        if (failed()) return {};
        const QJsonValue v = o.value(key);
        if (v.isUndefined()) fail(DocumentProblem::MissingValue, QString("The value “%1” is missing.").arg(path));
        return v;
    }

    QJsonObject object(const QJsonValue& v, const QString& path) {
        if (failed()) return {};
        if (!v.isObject()) fail(DocumentProblem::WrongType, QString("“%1” is not a group of values.").arg(path));
        return v.toObject();
    }

    // `people`: the value's name for people where the path alone would not tell them
    // ("Tone of step 5" for "panel.tone[4]").
    int wholeNumber(const QJsonValue& v, const QString& path, const QString& people = {}) {
        if (failed()) return 0;
        const double d = v.toDouble();
        if (!v.isDouble() || !std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 1e9) {
            fail(DocumentProblem::WrongType, QString("The value of %1 is not a whole number.").arg(named(path, people)));
            return 0;
        }
        return static_cast<int>(d);
    }

    int inRange(const QJsonValue& v, const QString& path, int min, int max, const QString& people = {}) {
        const int n = wholeNumber(v, path, people);
        if (!failed() && (n < min || n > max))
            fail(DocumentProblem::OutOfRange, QString("The value of %1 is %2, outside its range %3 to %4.")
                                                  .arg(named(path, people))
                                                  .arg(n)
                                                  .arg(min)
                                                  .arg(max));
        return n;
    }
    static QString named(const QString& path, const QString& people) {
        return people.isEmpty() ? QString("“%1”").arg(path) : QString("“%1” (%2)").arg(path, people);
    }

    QString text(const QJsonValue& v, const QString& path) {
        if (failed()) return {};
        if (!v.isString()) fail(DocumentProblem::WrongType, QString("The value of “%1” is not a text.").arg(path));
        return v.toString();
    }
};

void readPanel(Reader& r, const QJsonObject& panel, int version, PanelValues& values) {
    for (int row = 0; row < PanelValues::kRows && !r.failed(); ++row) {
        const PanelParameter& p = *kStepRowParameters[row];
        const QString name = panelKey(p, version);
        const QJsonValue v = r.need(panel, name, "panel." + name);
        if (r.failed()) return;
        if (!v.isArray() || v.toArray().size() != kSteps) {
            r.fail(DocumentProblem::WrongType, QString("“panel.%1” is not a list of %2 values.").arg(name).arg(kSteps));
            return;
        }
        const QJsonArray a = v.toArray();
        for (int i = 0; i < kSteps && !r.failed(); ++i)
            values.steps[row][i] = r.inRange(a.at(i), QString("panel.%1[%2]").arg(name).arg(i), p.min, p.max,
                                             QString("%1 of step %2").arg(QString::fromUtf8(p.name.data(), static_cast<int>(p.name.size()))).arg(i + 1));
    }
    for (size_t s = 0; s < kSingleSliderFields.size(); ++s) {
        const PanelParameter& p = *kSingleSliderParameters[s];
        const QString name = panelKey(p, version);
        values.*kSingleSliderFields[s].field = r.inRange(r.need(panel, name, "panel." + name), "panel." + name, p.min, p.max);
    }
}

Colour readColour(Reader& r, const QJsonValue& v) {
    const QString text = r.text(v, "penColour");
    if (r.failed()) return 0;
    bool ok = text.size() == 7 && text.startsWith('#');
    const uint hex = ok ? text.mid(1).toUInt(&ok, 16) : 0;
    const Colour c = rgb(static_cast<int>((hex >> 16) & 0xFF), static_cast<int>((hex >> 8) & 0xFF),
                         static_cast<int>(hex & 0xFF));
    if (!ok)
        r.fail(DocumentProblem::WrongType, QString("The pen colour “%1” is not a colour of the form #rrggbb.").arg(text));
    else if (!isPaletteColour(c))
        r.fail(DocumentProblem::OutOfRange, QString("The pen colour %1 is not one of the palette's eight colours.").arg(text));
    return c;
}

QImage readBoard(Reader& r, const QJsonObject& board) {
    const QJsonValue ratioValue = r.need(board, "devicePixelRatio", "board.devicePixelRatio");
    if (r.failed()) return {};
    const double ratio = ratioValue.toDouble();
    if (!ratioValue.isDouble() || !(ratio >= kMinBoardPixelRatio && ratio <= kMaxBoardPixelRatio)) {
        r.fail(DocumentProblem::BadBoard,
               QString("The drawing's pixel ratio must be a number from %1 to %2.").arg(kMinBoardPixelRatio).arg(kMaxBoardPixelRatio));
        return {};
    }
    const int expected = boardPixelSize(ratio);
    const int width = r.wholeNumber(r.need(board, "width", "board.width"), "board.width");
    const int height = r.wholeNumber(r.need(board, "height", "board.height"), "board.height");
    if (r.failed()) return {};
    if (width != expected || height != expected) {
        r.fail(DocumentProblem::BadBoard, QString("The drawing is %1 × %2 pixels; at pixel ratio %3 the board is %4 × %4.")
                                              .arg(width).arg(height).arg(ratio).arg(expected));
        return {};
    }
    const QString base64 = r.text(r.need(board, "png", "board.png"), "board.png");
    if (r.failed()) return {};
    const auto decoded = QByteArray::fromBase64Encoding(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        r.fail(DocumentProblem::BadBoard, "The drawing is damaged: its picture data is not valid base64.");
        return {};
    }
    // Only the picture is read: the header's size is checked and the image data's inflated
    // size bounded before a single pixel is decoded, and every other chunk is dropped.
    const PicturePng picture = picturePngOnly(*decoded, QSize(expected, expected));
    switch (picture.verdict) {
        case PicturePng::Verdict::Ok: break;
        case PicturePng::Verdict::NotPng:
            r.fail(DocumentProblem::BadBoard, "The drawing is damaged: its picture is not a PNG image.");
            return {};
        case PicturePng::Verdict::WrongSize:
            r.fail(DocumentProblem::BadBoard, QString("The drawing's picture is %1 × %2 pixels, not the %3 × %3 it declares.")
                                                  .arg(picture.size.width()).arg(picture.size.height()).arg(expected));
            return {};
        case PicturePng::Verdict::Damaged:
            r.fail(DocumentProblem::BadBoard, QString("The drawing is damaged: %1.").arg(picture.damage));
            return {};
    }
    QByteArray png = picture.png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    QImage decodedImage;
    if (!reader.read(&decodedImage) || decodedImage.size() != picture.size) {
        r.fail(DocumentProblem::BadBoard, QString("The drawing is damaged: %1.").arg(reader.errorString()));
        return {};
    }
    // The pixels alone, in a fresh image: nothing else the decoder took from the file (a colour
    // space, a resolution) goes with the board into the files it is written to again.
    const QImage pixels = decodedImage.convertToFormat(QImage::Format_RGB32);
    QImage image(pixels.size(), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(image.scanLine(y), pixels.constScanLine(y), std::size_t(image.width()) * 4);
    image.setDevicePixelRatio(ratio);
    return image;
}

}  // namespace

int boardPixelSize(double ratio) { return qRound(kBoardLogicalSize * ratio); }

QByteArray encodeDocument(const Document& d, const SessionInfo* session) {
    // Written by hand rather than through QJsonObject, which sorts its keys: the format's
    // name and version come first, where a person and the desktop's file type look.
    auto json = [](const QJsonValue& v) {
        const QByteArray a = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
        return a.mid(1, a.size() - 2);
    };
    QByteArray out;
    out.reserve(64 * 1024);
    out += "{\n    \"format\": " + json(kDocumentFormatName) + ",\n";
    out += "    \"version\": " + QByteArray::number(kDocumentFormatVersion) + ",\n";
    if (!d.description.isEmpty()) out += "    \"description\": " + json(d.description) + ",\n";
    out += "    \"panel\": {\n";
    for (int row = 0; row < PanelValues::kRows; ++row) {
        QJsonArray a;
        for (int v : d.values.steps[row]) a.append(v);
        out += "        " + json(panelKey(*kStepRowParameters[row], kDocumentFormatVersion)) + ": " +
               QJsonDocument(a).toJson(QJsonDocument::Compact) + ",\n";
    }
    for (size_t i = 0; i < kSingleSliderFields.size(); ++i)
        out += "        " + json(panelKey(*kSingleSliderParameters[i], kDocumentFormatVersion)) + ": " +
               QByteArray::number(d.values.*kSingleSliderFields[i].field) + (i + 1 < kSingleSliderFields.size() ? ",\n" : "\n");
    out += "    },\n";
    out += "    \"drawMode\": " + QByteArray::number(d.values.drawMode) + ",\n";
    out += "    \"penColour\": " + json(colourName(d.values.penColour)) + ",\n";
    if (session) {
        out += "    \"session\": {\"document\": " + json(session->documentPath) +
               ", \"modified\": " + (session->modified ? "true" : "false") + "},\n";
    }
    out += "    \"board\": {\n";
    out += "        \"devicePixelRatio\": " + json(d.board.devicePixelRatio()) + ",\n";
    out += "        \"width\": " + QByteArray::number(d.board.width()) + ",\n";
    out += "        \"height\": " + QByteArray::number(d.board.height()) + ",\n";
    out += "        \"png\": \"" + encodeBoard(d.board).toBase64() + "\"\n";
    out += "    }\n}\n";
    return out;
}

DocumentReadResult decodeDocument(const QByteArray& bytes) {
    DocumentReadResult result;
    auto fail = [&result](DocumentProblem p, const QString& reason) {
        result.problem = p;
        result.reason = reason;
        return result;
    };
    if (bytes.size() > kMaxDocumentBytes)
        return fail(DocumentProblem::TooLarge, QString("The file is %1 MiB; documents larger than %2 MiB are not read.")
                                                   .arg(double(bytes.size()) / (1024 * 1024), 0, 'f', 1)
                                                   .arg(kMaxDocumentBytes / (1024 * 1024)));
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        if (error.offset >= bytes.trimmed().size() && !bytes.trimmed().isEmpty())
            return fail(DocumentProblem::Truncated, "The file ends too early: it has been cut off.");
        return fail(DocumentProblem::NotJson,
                    QString("It is not a Kreidon Synth document: its text is not JSON (%1 at byte %2).")
                        .arg(error.errorString()).arg(error.offset));
    }
    if (!json.isObject() || json.object().value("format").toString() != kDocumentFormatName)
        return fail(DocumentProblem::NotADocument, "It is not a Kreidon Synth document: it does not name its format.");
    const QJsonObject top = json.object();

    Reader r;
    const int version = r.wholeNumber(r.need(top, "version", "version"), "version");
    if (r.failed()) return fail(r.failure->problem, r.failure->reason);
    if (version > kDocumentFormatVersion)
        return fail(DocumentProblem::NewerVersion,
                    QString("It was written by a newer version of Kreidon Synth (format version %1); this version "
                            "reads format version %2 and older.").arg(version).arg(kDocumentFormatVersion));
    if (version < 1) return fail(DocumentProblem::OutOfRange, QString("Its format version %1 does not exist.").arg(version));

    Document d;
    // Optional: most documents have none, and a program that does not know it ignores it.
    if (const QJsonValue description = top.value("description"); !description.isUndefined()) {
        d.description = r.text(description, "description");
        if (!r.failed() && d.description.size() > kMaxDescriptionChars)
            r.fail(DocumentProblem::OutOfRange, QString("The description is %1 characters long; at most %2 are read.")
                                                    .arg(d.description.size())
                                                    .arg(kMaxDescriptionChars));
    }
    readPanel(r, r.object(r.need(top, "panel", "panel"), "panel"), version, d.values);
    d.values.drawMode = r.inRange(r.need(top, "drawMode", "drawMode"), "drawMode", 1, 2);
    d.values.penColour = readColour(r, r.need(top, "penColour", "penColour"));
    d.board = readBoard(r, r.object(r.need(top, "board", "board"), "board"));
    if (r.failed()) return fail(r.failure->problem, r.failure->reason);

    if (top.value("session").isObject()) {
        const QJsonObject s = top.value("session").toObject();
        result.session.documentPath = s.value("document").toString();
        result.session.modified = s.value("modified").toBool();
    }
    result.document = std::move(d);
    return result;
}

}  // namespace ks
