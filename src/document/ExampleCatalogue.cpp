/*
 * Writes, reads and finds the list of example documents that ships beside them. decodeExampleList
 * caps the list's size, checks its format name, then checks each entry in order, keeping the good
 * ones and the reason for the first bad one. encodeExampleList writes the same shape by hand.
 * findExamples tries the folders from exampleFolders in their order, settles on the first that
 * holds a list file, and keeps only the entries whose documents exist there.
 */
#include "document/ExampleCatalogue.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QStandardPaths>

#include "document/DocumentLimits.h"

#ifndef KS_EXAMPLES_FROM_BINDIR
// The build may define its own; exampleFolders joins it to the program's folder.
#define KS_EXAMPLES_FROM_BINDIR "../share/kreidon-synth/examples"
#endif

namespace ks {
namespace {

constexpr const char* kInBuildTree = "share/kreidon-synth/examples";
constexpr const char* kInDataFolder = "kreidon-synth/examples";

// A document of the folder itself: no path, nothing hidden, our suffix.
bool isPlainDocumentName(const QString& file) {
    // A name passes only with no folder part, no leading dot and the document suffix after at
    // least one character.
    const QString suffix = QString(".") + kDocumentSuffix;
    return !file.contains('/') && !file.contains('\\') && !file.startsWith('.') && file.endsWith(suffix) &&
           file.size() > suffix.size();
}

}  // namespace

QByteArray encodeExampleList(const std::vector<ExampleEntry>& examples) {
    // Written by hand rather than through QJsonObject, which sorts its keys: the format's name
    // first, and each example on a line of its own beginning with its file.
    auto json = [](const QString& text) {
        // A one-element array serialises to ["..."]; cutting the brackets leaves the text quoted
        // and escaped, so a"b becomes "a\"b".
        const QByteArray a = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
        return a.mid(1, a.size() - 2);
    };
    QByteArray out = QByteArray("{\n    \"format\": \"") + kExampleListFormat + "\",\n    \"examples\": [\n";
    for (std::size_t i = 0; i < examples.size(); ++i) {
        const ExampleEntry& e = examples[i];
        // Every entry gets a description, empty ones as "", and every entry but the last ends with
        // a comma.
        out += "        {\"file\": " + json(e.file) + ", \"name\": " + json(e.name) + ",\n         \"description\": " +
               json(e.description) + "}" + (i + 1 < examples.size() ? ",\n" : "\n");
    }
    out += "    ]\n}\n";
    return out;
}

ExampleListRead decodeExampleList(const QByteArray& bytes) {
    ExampleListRead read;
    // Checked before parsing; findExamples reads one byte over the cap so that an oversized list
    // lands here instead of being cut short.
    if (bytes.size() > kMaxExampleListBytes) {
        read.problem = QString("The list of examples is larger than %1 KiB.").arg(kMaxExampleListBytes / 1024);
        return read;
    }
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(bytes, &error);
    // Any of these failures gives no entries at all, only the reason.
    if (error.error != QJsonParseError::NoError || !json.isObject() ||
        json.object().value("format").toString() != kExampleListFormat || !json.object().value("examples").isArray()) {
        read.problem = "The list of examples is damaged.";
        return read;
    }
    QSet<QString> files, names;
    const QJsonArray list = json.object().value("examples").toArray();
    for (qsizetype i = 0; i < list.size(); ++i) {
        // An entry that is not an object reads as an empty one and then fails the file check.
        const QJsonObject o = list.at(i).toObject();
        const QJsonValue file = o.value("file"), name = o.value("name"), description = o.value("description");
        // The name is simplified before its length and uniqueness are checked, so "A  b" and "A b"
        // count as the same name; the description is kept as written.
        ExampleEntry e{file.toString(), name.toString().simplified(), description.toString()};
        QString wrong;
        if (!file.isString() || !isPlainDocumentName(e.file))
            wrong = "does not name a document of the folder";
        else if (!name.isString() || e.name.isEmpty() || e.name.size() > kMaxExampleNameChars)
            wrong = QString("has no name of 1 to %1 characters").arg(kMaxExampleNameChars);
        else if (!description.isUndefined() && (!description.isString() || e.description.size() > kMaxDescriptionChars))
            wrong = QString("has a description that is not a text of at most %1 characters").arg(kMaxDescriptionChars);
        else if (files.contains(e.file) || names.contains(e.name))
            wrong = "repeats an earlier example";
        // Only the first bad entry's reason is kept, numbered from 1, and reading goes on with the
        // next entry.
        if (!wrong.isEmpty()) {
            if (read.problem.isEmpty()) read.problem = QString("Example %1 of the list %2.").arg(i + 1).arg(wrong);
            continue;
        }
        // Only kept entries reserve a file and a name, so an entry left out for another reason
        // does not block a later one.
        files.insert(e.file);
        names.insert(e.name);
        read.examples.push_back(std::move(e));
    }
    return read;
}

ExampleFolder findExamples(const QStringList& folders) {
    ExampleFolder found;
    for (const QString& folder : folders) {
        QFile list(QDir(folder).filePath(kExampleListName));
        // A folder without a readable list file is skipped, but the first one that has one ends
        // the search, even when its list is damaged.
        if (!QFileInfo(list).isFile() || !list.open(QIODevice::ReadOnly)) continue;
        const ExampleListRead read = decodeExampleList(list.read(kMaxExampleListBytes + 1));
        found.path = QDir(folder).absolutePath();
        found.problem = read.problem;
        for (const ExampleEntry& e : read.examples) {
            // An entry whose document is absent is dropped; its absence is reported only if
            // nothing went wrong before.
            if (QFileInfo(found.filePath(e)).isFile())
                found.examples.push_back(e);
            else if (found.problem.isEmpty())
                found.problem = QString("The example “%1” is missing.").arg(e.file);
        }
        return found;
    }
    // With no list in any folder, the path stays empty.
    return found;
}

QStringList exampleFolders() {
    const QString program = QCoreApplication::applicationDirPath();
    // cleanPath before removeDuplicates lets one folder reached by two spellings be tried only
    // once.
    QStringList folders{QDir(program).filePath(kInBuildTree), QDir(program).filePath(KS_EXAMPLES_FROM_BINDIR)};
    folders += QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, kInDataFolder, QStandardPaths::LocateDirectory);
    for (QString& f : folders) f = QDir::cleanPath(f);
    folders.removeDuplicates();
    return folders;
}

}  // namespace ks
