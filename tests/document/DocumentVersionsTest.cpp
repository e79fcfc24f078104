// The format's two versions: version 1 keyed the panel's values by the controls' names,
// version 2 keys them by plain names. A version 1 file is read as it always was and written
// again as version 2 with the same values and board; a reason names a value by its key as
// the file being read spells it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "DocumentSamples.h"
#include "document/DocumentFile.h"
#include "document/DocumentLimits.h"

using namespace ks;

namespace {

// Each version's keys, written out here as the reference a person's script would hold:
// the grid's rows top to bottom, then the single sliders.
constexpr const char* kVersion1Rows[PanelValues::kRows] = {"Slidertone", "Slidertl1",    "Sliderw21", "Slideramsp1",
                                                           "Slideramsp21", "Sliderfm1", "VScroll1",  "slider1"};
// Row r of this table is the same row as row r of kVersion1Rows; asVersion and the checks below
// rely on the two tables keeping the same order.
constexpr const char* kVersion2Rows[PanelValues::kRows] = {"tone",     "shape1",  "shape2", "am1Speed",
                                                           "am2Speed", "fmSpeed", "volume", "decay"};
// Pairs a single slider's key in each version with the PanelValues field it holds. One table then
// drives renaming, checking and spoiling.
struct SingleKeys {
    const char* version1;
    const char* version2;
    // This is a pointer to member, read as values.*s.field, so the same entry works for any
    // PanelValues object.
    int PanelValues::*field;
};
// The order is load-bearing. The reason test below refers to a slider as -1 - index, so index 0 is
// length, 1 is secondToneOffset, 2 is tempoMs and 3 is drawColumn.
constexpr SingleKeys kSingles[] = {{"Slider6", "length", &PanelValues::Slider6},
                                   {"Slider9", "secondToneOffset", &PanelValues::Slider9},
                                   {"sltempo", "tempoMs", &PanelValues::sltempo},
                                   {"Sliderdraw", "drawColumn", &PanelValues::Sliderdraw}};

// Every version other than 1 uses the version 2 keys, including versions that do not exist, such
// as 3 or 1000.
const char* rowKey(int version, int row) { return version == 1 ? kVersion1Rows[row] : kVersion2Rows[row]; }
const char* singleKey(int version, const SingleKeys& s) { return version == 1 ? s.version1 : s.version2; }

QJsonObject parse(const QByteArray& bytes) { return QJsonDocument::fromJson(bytes).object(); }
QByteArray serialise(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Indented); }

// Returns an empty array when the file cannot be opened. The callers treat that as a missing
// version 2 sample or an empty format description.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// KS_SOURCE_DIR is joined to the path by string-literal concatenation, so it has to expand to a
// string literal.
const QString kSamples = QStringLiteral(KS_SOURCE_DIR "/tests/document/samples");

// The document's JSON with the panel's keys and the version of `version`.
QJsonObject asVersion(QJsonObject top, int version) {
    // The keys are renamed from the version the object says it is to the target version. For
    // version 2 to version 1, "tone" becomes "Slidertone" and "tempoMs" becomes "sltempo". When
    // the two versions are the same, each key is taken and put back unchanged.
    const int from = top.value("version").toInt();
    QJsonObject panel = top.value("panel").toObject();
    auto rename = [&panel](const char* oldKey, const char* newKey) {
        // take() removes the old key, so only the target version's keys remain. An absent key
        // stays absent, so a spoiled "missing" case survives conversion.
        const QJsonValue v = panel.take(oldKey);
        if (!v.isUndefined()) panel.insert(newKey, v);
    };
    for (int r = 0; r < PanelValues::kRows; ++r) rename(rowKey(from, r), rowKey(version, r));
    for (const SingleKeys& s : kSingles) rename(singleKey(from, s), singleKey(version, s));
    // The panel is a copy; it has to be inserted back, or the renaming would be lost.
    top.insert("panel", panel);
    top.insert("version", version);
    return top;
}

// The panel as the file holds it, read without the program's reader, against `values`; and
// none of the other version's keys is there.
void expectPanelHolds(const QJsonObject& top, int version, const PanelValues& values, const QString& what) {
    const QJsonObject panel = top.value("panel").toObject();
    // The other version's keys are used to check that none of them is left behind.
    const int other = version == 1 ? 2 : 1;
    for (int r = 0; r < PanelValues::kRows; ++r) {
        const QJsonArray row = panel.value(rowKey(version, r)).toArray();
        ASSERT_EQ(row.size(), kSteps) << what.toStdString() << ": " << rowKey(version, r);
        for (int i = 0; i < kSteps; ++i)
            EXPECT_EQ(row.at(i).toInt(-1), values.steps[r][i]) << what.toStdString() << ": " << rowKey(version, r) << "[" << i << "]";
        EXPECT_FALSE(panel.contains(rowKey(other, r))) << what.toStdString();
    }
    for (const SingleKeys& s : kSingles) {
        EXPECT_EQ(panel.value(singleKey(version, s)).toInt(-1), values.*s.field) << what.toStdString() << ": " << singleKey(version, s);
        EXPECT_FALSE(panel.contains(singleKey(other, s))) << what.toStdString();
    }
    // The panel must hold exactly the rows and the single sliders and no other key, which catches
    // keys written under both names.
    EXPECT_EQ(panel.size(), PanelValues::kRows + int(std::size(kSingles))) << what.toStdString();
}

}  // namespace

TEST(DocumentVersions, Version1SamplesReadAsAlwaysAndComeBackTheSameWrittenAsVersion2) {
    // The samples are visited in name order. Both the version 1 samples and their "-version2"
    // partners match the pattern.
    const QStringList names = QDir(kSamples).entryList({"*.ksynth"}, QDir::Files, QDir::Name);
    int version1Samples = 0;
    for (const QString& name : names) {
        const QByteArray bytes = fileBytes(kSamples + "/" + name);
        const QJsonObject json = parse(bytes);
        // Only version 1 samples start a check. Their version 2 partners are checked further down,
        // as part of the same loop iteration.
        if (json.value("version").toInt() != 1) continue;
        ++version1Samples;
        const std::string what = name.toStdString();
        // The sample is read through the file reader rather than decodeDocument, so opening from a
        // path is covered as well.
        const DocumentReadResult read = readDocumentFile(kSamples + "/" + name);
        ASSERT_TRUE(read.ok()) << what << ": " << read.reason.toStdString();
        const Document& original = *read.document;
        expectPanelHolds(json, 1, original.values, name);
        EXPECT_EQ(original.values.drawMode, json.value("drawMode").toInt());
        EXPECT_EQ(original.board.width(), json.value("board").toObject().value("width").toInt()) << what;
        EXPECT_EQ(original.board.devicePixelRatio(), json.value("board").toObject().value("devicePixelRatio").toDouble()) << what;

        // Written again: version 2, every value under its plain key, and read back the same.
        const QByteArray rewritten = encodeDocument(original);
        const QJsonObject rewrittenJson = parse(rewritten);
        EXPECT_EQ(rewrittenJson.value("version").toInt(), 2) << what;
        expectPanelHolds(rewrittenJson, 2, original.values, name + " written again");
        const DocumentReadResult again = decodeDocument(rewritten);
        ASSERT_TRUE(again.ok()) << what << ": " << again.reason.toStdString();
        EXPECT_EQ(again.document->values, original.values) << what;
        EXPECT_EQ(again.document->board, original.board) << what;
        EXPECT_EQ(again.document->board.devicePixelRatio(), original.board.devicePixelRatio()) << what;

        // The version 2 sample made from it holds the same document.
        const QString version2Name = QString(name).replace(".ksynth", "-version2.ksynth");
        const QByteArray version2Bytes = fileBytes(kSamples + "/" + version2Name);
        ASSERT_FALSE(version2Bytes.isEmpty()) << version2Name.toStdString() << " is missing";
        EXPECT_EQ(parse(version2Bytes).value("version").toInt(), 2) << version2Name.toStdString();
        expectPanelHolds(parse(version2Bytes), 2, original.values, version2Name);
        const DocumentReadResult version2 = decodeDocument(version2Bytes);
        ASSERT_TRUE(version2.ok()) << version2Name.toStdString() << ": " << version2.reason.toStdString();
        EXPECT_EQ(version2.document->values, original.values) << version2Name.toStdString();
        EXPECT_EQ(version2.document->board, original.board) << version2Name.toStdString();
    }
    // This guards against a vacuous pass when the samples folder is empty or not found.
    EXPECT_GE(version1Samples, 2) << "the version 1 samples are in " << kSamples.toStdString();
}

// A session file is written in the current version and then relabelled as version 1 and as version
// 2. Both must read back the document and the session's path and modified flag.
TEST(DocumentVersions, SessionFileIsWrittenInTheCurrentVersionAndReadInEither) {
    const Document sample = test::sampleDocument(1.0, 20);
    const SessionInfo info{"/home/someone/old tune.ksynth", true};
    const QByteArray written = encodeDocument(sample, &info);
    const QJsonObject top = parse(written);
    EXPECT_EQ(top.value("version").toInt(), kDocumentFormatVersion);
    expectPanelHolds(top, 2, sample.values, "session");
    for (int version : {1, 2}) {
        const DocumentReadResult read = decodeDocument(serialise(asVersion(top, version)));
        ASSERT_TRUE(read.ok()) << "version " << version << ": " << read.reason.toStdString();
        EXPECT_EQ(read.document->values, sample.values) << version;
        EXPECT_EQ(read.document->board, sample.board) << version;
        EXPECT_EQ(read.session.documentPath, info.documentPath) << version;
        EXPECT_TRUE(read.session.modified) << version;
    }
}

TEST(DocumentVersions, EachVersionReadsItsOwnKeysOnlyAndNoneAboveTheCurrent) {
    const QJsonObject top = parse(encodeDocument(test::sampleDocument(1.0, 20)));
    // Each object carries one version's keys under the other version's number. The reader has to
    // choose keys by the number alone, so the first row, "tone" or "Slidertone", is reported
    // missing.
    QJsonObject version1KeysCalled2 = asVersion(top, 1), version2KeysCalled1 = top;
    version1KeysCalled2.insert("version", 2);
    version2KeysCalled1.insert("version", 1);
    // Version 1000 carries version 1 keys, yet it must be refused as a newer version rather than
    // for missing keys, so the version is checked before the panel.
    QJsonObject version3 = top, version1000 = asVersion(top, 1);
    version3.insert("version", 3);
    version1000.insert("version", 1000);
    const struct {
        const char* what;
        QJsonObject top;
        DocumentProblem problem;
        const char* reason;
    } cases[] = {
        {"version 2 with the controls' names", version1KeysCalled2, DocumentProblem::MissingValue,
         "The value “panel.tone” is missing."},
        {"version 1 with plain keys", version2KeysCalled1, DocumentProblem::MissingValue,
         "The value “panel.Slidertone” is missing."},
        {"version 3", version3, DocumentProblem::NewerVersion,
         "It was written by a newer version of Kreidon Synth (format version 3); this version reads format version 2 and older."},
        {"version 1000 with the controls' names", version1000, DocumentProblem::NewerVersion, "(format version 1000)"},
    };
    // The reasons are checked as substrings, as in the format test, and every case runs.
    for (const auto& c : cases) {
        const DocumentReadResult read = decodeDocument(serialise(c.top));
        EXPECT_FALSE(read.ok()) << c.what;
        EXPECT_EQ(read.problem, c.problem) << c.what << ": " << read.reason.toStdString();
        EXPECT_TRUE(read.reason.contains(QString::fromUtf8(c.reason))) << c.what << ": " << read.reason.toStdString();
    }
}

TEST(DocumentVersions, ReasonNamesTheValueByTheKeyOfTheFileBeingRead) {
    const QJsonObject current = parse(encodeDocument(test::sampleDocument(1.0, 20)));
    // Each spoils one value of the panel, given the version's key of its row or slider.
    using Spoil = void (*)(QJsonObject& panel, const QString& key);
    // Each case names a row or slider by index rather than by key; the key is filled in per
    // version below.
    const struct {
        const char* what;
        int row;     // the row's index, or -1 - the single slider's index
        Spoil spoil;
        DocumentProblem problem;
        const char* reason;  // %1: the key
    } cases[] = {
        {"tone 30", 0, [](QJsonObject& p, const QString& k) { QJsonArray a = p.value(k).toArray(); a.replace(3, 30); p.insert(k, a); },
         DocumentProblem::OutOfRange, "The value of “panel.%1[3]” (Tone of step 4) is 30, outside its range 0 to 24."},
        {"decay a fraction", 7, [](QJsonObject& p, const QString& k) { QJsonArray a = p.value(k).toArray(); a.replace(31, 2.5); p.insert(k, a); },
         DocumentProblem::WrongType, "The value of “panel.%1[31]” (Decay of step 32) is not a whole number."},
        {"wave 2 of 31 steps", 2, [](QJsonObject& p, const QString& k) { QJsonArray a = p.value(k).toArray(); a.removeLast(); p.insert(k, a); },
         DocumentProblem::WrongType, "“panel.%1” is not a list of 32 values."},
        {"no AM speed 2", 4, [](QJsonObject& p, const QString& k) { p.remove(k); }, DocumentProblem::MissingValue,
         "The value “panel.%1” is missing."},
        {"tempo 1601", -1 - 2, [](QJsonObject& p, const QString& k) { p.insert(k, 1601); }, DocumentProblem::OutOfRange,
         "The value of “panel.%1” is 1601, outside its range 1 to 1600."},
        {"second tone offset 0", -1 - 1, [](QJsonObject& p, const QString& k) { p.insert(k, 0); }, DocumentProblem::OutOfRange,
         "The value of “panel.%1” is 0, outside its range 1 to 24."},
        {"length as text", -1 - 0, [](QJsonObject& p, const QString& k) { p.insert(k, "32"); }, DocumentProblem::WrongType,
         "The value of “panel.%1” is not a whole number."},
        {"no draw column", -1 - 3, [](QJsonObject& p, const QString& k) { p.remove(k); }, DocumentProblem::MissingValue,
         "The value “panel.%1” is missing."},
    };
    // Every case runs in both versions. The expected reason must equal, in full, the template with
    // that version's key. For example, "tempo 1601" in version 1 must say “panel.sltempo”, and the
    // reason may not mention the other version's key.
    for (int version : {1, 2}) {
        const int other = version == 1 ? 2 : 1;
        for (const auto& c : cases) {
            auto keyIn = [&c](int v) {
                // For a single slider, -1 - c.row recovers its index: a row of -3 gives
                // kSingles[2], the tempo slider.
                return QString::fromLatin1(c.row >= 0 ? rowKey(v, c.row) : singleKey(v, kSingles[-1 - c.row]));
            };
            // Each case starts from a fresh conversion of the unspoiled document, so no spoil
            // carries over into the next case.
            QJsonObject top = asVersion(current, version);
            QJsonObject panel = top.value("panel").toObject();
            c.spoil(panel, keyIn(version));
            top.insert("panel", panel);
            const DocumentReadResult read = decodeDocument(serialise(top));
            const std::string what = std::string(c.what) + " in version " + std::to_string(version);
            EXPECT_FALSE(read.ok()) << what;
            EXPECT_EQ(read.problem, c.problem) << what << ": " << read.reason.toStdString();
            // Exact equality here, unlike the substring checks elsewhere, because this test is
            // about the reason's exact wording.
            EXPECT_EQ(read.reason, QString::fromUtf8(c.reason).arg(keyIn(version))) << what;
            EXPECT_FALSE(read.reason.contains("panel." + keyIn(other))) << what << ": " << read.reason.toStdString();
        }
    }
}

// docs/document-format.md maps each version 1 key to its version 2 key, with the range and
// unit the program holds the value to.
TEST(DocumentVersions, FormatDescriptionMapsEveryKeyOfVersion1ToVersion2) {
    // KS_SOURCE_DIR is again joined by literal concatenation, and fileBytes gives empty text when
    // the file cannot be opened; the ASSERT then stops the test.
    const QString text = QString::fromUtf8(fileBytes(KS_SOURCE_DIR "/docs/document-format.md"));
    ASSERT_FALSE(text.isEmpty());
    EXPECT_TRUE(text.contains("\"version\": 2,"));
    // Each panel parameter must appear as one table row: control key, version 2 key, name, range
    // and unit. For sltempo this starts "| `sltempo` | `tempoMs` |" and holds "1..1600".
    for (const PanelParameter* p : kPanelParameters) {
        // A string_view need not end in a null character, so the text is built from its data and
        // its size.
        auto str = [](std::string_view s) { return QString::fromLatin1(s.data(), qsizetype(s.size())); };
        // Each QString::arg fills the lowest-numbered placeholder still left. The first call fills
        // %1 to %3 and the later calls fill %4, %5 and %6 in turn. A parameter without a unit ends
        // in "| |", and one with a unit ends in its unit, a space and "|".
        const QString row = QString("| `%1` | `%2` | %3 | %4..%5 | %6|")
                                .arg(str(p->control), str(p->key), str(p->name))
                                .arg(p->min)
                                .arg(p->max)
                                .arg(p->unit.empty() ? QString() : str(p->unit) + " ");
        EXPECT_TRUE(text.contains(row)) << "no line " << row.toStdString();
    }
}
