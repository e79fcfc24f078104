#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace ks {

// One of the example documents shipped with the program, as its folder's list names it.
struct ExampleEntry {
    QString file;         // the document's file name in the folder ("melody.ksynth")
    QString name;         // what the menu shows
    QString description;  // what to listen for: the document's own description

    bool operator==(const ExampleEntry&) const = default;
};

// The list beside the documents: which of them are examples, in the order they are offered.
// UTF-8 JSON: {"format": "kreidon-synth-examples", "examples": [{"file", "name", "description"}, ...]}.
inline constexpr const char* kExampleListName = "examples.json";
inline constexpr const char* kExampleListFormat = "kreidon-synth-examples";
inline constexpr qsizetype kMaxExampleListBytes = 256 * 1024;
inline constexpr int kMaxExampleNameChars = 80;

QByteArray encodeExampleList(const std::vector<ExampleEntry>& examples);

struct ExampleListRead {
    std::vector<ExampleEntry> examples;
    QString problem;  // empty when every entry was read; else why one or all were left out
};
// Reads the list. An entry that is not a plain document name in the folder (a path, a hidden
// file, another suffix), lacks its name or repeats an earlier file or name is left out, and
// the reason kept; a list that is not one at all gives no entries.
ExampleListRead decodeExampleList(const QByteArray& bytes);

struct ExampleFolder {
    QString path;  // empty when no folder holds a list
    std::vector<ExampleEntry> examples;  // only those whose file is there
    QString problem;
    QString filePath(const ExampleEntry& e) const { return path + '/' + e.file; }
};
// The first of `folders` that holds a list, with the examples whose documents are there.
ExampleFolder findExamples(const QStringList& folders);

// Where the program looks for its examples, in this order: beside the program in the build
// tree, in the data folder of the prefix it is installed in, then the desktop's data folders.
QStringList exampleFolders();

}  // namespace ks
