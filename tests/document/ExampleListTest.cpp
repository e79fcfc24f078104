// The list of examples beside their documents: what is written comes back, an entry that
// could reach outside its folder or is not a document of ours is left out with the reason,
// and the first folder that holds a list is the one the examples come from.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "document/DocumentLimits.h"
#include "document/ExampleCatalogue.h"

using namespace ks;

namespace {

// Wraps the entries in the outer object with the list's format tag, so each case below differs
// from a valid list only in the part it is about.
QByteArray listOf(const QJsonArray& entries) {
    return QJsonDocument(QJsonObject{{"format", kExampleListFormat}, {"examples", entries}}).toJson();
}

// The description defaults to "Listen."; passing an undefined QJsonValue leaves the key out
// altogether, and passing a non-text value such as 5 keeps it as that value so the decoder's type
// check can be reached.
QJsonObject entry(const QString& file, const QString& name, const QJsonValue& description = "Listen.") {
    QJsonObject o{{"file", file}, {"name", name}};
    if (!description.isUndefined()) o.insert("description", description);
    return o;
}

// A failed ASSERT inside this void helper only returns from the helper, so the calling test
// carries on with a file that may be missing or short.
void write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Reduces the decoded entries to their names, so expectations read as short lists such as {"Good",
// "After"}.
std::vector<QString> namesOf(const std::vector<ExampleEntry>& examples) {
    std::vector<QString> names;
    for (const ExampleEntry& e : examples) names.push_back(e.name);
    return names;
}

}  // namespace

// Encoding then decoding must give back equal entries in the same order, including an ampersand
// and space in the file, a quote and non-ASCII letters in the name, a line break in a description
// and an empty description kept as "".
TEST(ExampleList, WhatIsWrittenComesBackInItsOrder) {
    const std::vector<ExampleEntry> written = {
        {"melody.ksynth", "Melody", "The lower the dash, the higher the note."},
        {"a & b.ksynth", "Quotes \" and ünïcode ♪", QString("line\nbreak")},
        {"silent.ksynth", "No description", ""},
    };
    const ExampleListRead read = decodeExampleList(encodeExampleList(written));
    EXPECT_EQ(read.problem, "");
    EXPECT_EQ(read.examples, written);
}

// Each bad value sits second between two good entries, so every case checks that the problem
// counts entries from 1 ("Example 2"), that one bad entry drops only itself, and that reading goes
// on to the entry after it.
TEST(ExampleList, EntriesThatAreNotPlainDocumentsOfTheFolderAreLeftOutWithTheReason) {
    const QJsonObject good = entry("good.ksynth", "Good");
    const struct Case {
        const char* what;
        QJsonValue bad;
        const char* reasonSays;
    } cases[] = {
        {"a path up and out", entry("../secret.ksynth", "Up"), "does not name a document of the folder"},
        {"an absolute path", entry("/etc/passwd.ksynth", "Root"), "does not name a document of the folder"},
        {"a folder inside", entry("sub/inner.ksynth", "Inner"), "does not name a document of the folder"},
        {"a back-slash path", entry("..\\up.ksynth", "Back"), "does not name a document of the folder"},
        {"a hidden file", entry(".hidden.ksynth", "Hidden"), "does not name a document of the folder"},
        {"the bare suffix", entry(".ksynth", "Bare"), "does not name a document of the folder"},
        {"another suffix", entry("notes.txt", "Text"), "does not name a document of the folder"},
        {"no file", QJsonObject{{"name", "Nameless file"}}, "does not name a document of the folder"},
        {"a file that is a number", QJsonObject{{"file", 3}, {"name", "Three"}}, "does not name a document of the folder"},
        {"no name", QJsonObject{{"file", "unnamed.ksynth"}}, "has no name"},
        {"a blank name", entry("blank.ksynth", "   "), "has no name"},
        {"a name too long", entry("long.ksynth", QString(kMaxExampleNameChars + 1, 'n')), "has no name of 1 to 80"},
        {"a description that is a number", entry("number.ksynth", "Number", 5), "description that is not a text"},
        {"a description too long", entry("talk.ksynth", "Talk", QString(kMaxDescriptionChars + 1, 'd')),
         "description that is not a text of at most 2000"},
        {"the same file again", entry("good.ksynth", "Good again"), "repeats an earlier example"},
        {"the same name again", entry("other.ksynth", "Good"), "repeats an earlier example"},
        {"not an entry at all", QJsonValue("melody.ksynth"), "does not name a document of the folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The entry after the bad one is in the list so a decoder that stopped at the first fault
        // would fail the names check.
        const ExampleListRead read = decodeExampleList(listOf({good, c.bad, entry("after.ksynth", "After")}));
        EXPECT_EQ(namesOf(read.examples), (std::vector<QString>{"Good", "After"})) << "the others stay";
        EXPECT_TRUE(read.problem.contains("Example 2 of the list")) << read.problem.toStdString();
        EXPECT_TRUE(read.problem.contains(c.reasonSays)) << read.problem.toStdString();
    }
}

// Faults of the whole list, not of one entry, leave no examples at all; only the size case has a
// reason other than "damaged".
TEST(ExampleList, AListThatIsNotOneGivesNoExamples) {
    const QJsonObject good = entry("good.ksynth", "Good");
    const struct Case {
        const char* what;
        QByteArray bytes;
        const char* reasonSays;
    } cases[] = {
        {"empty", "", "damaged"},
        {"not JSON", "melody.ksynth\nwave.ksynth\n", "damaged"},
        {"cut off", listOf({good}).chopped(5), "damaged"},
        {"a document instead", R"({"format": "kreidon-synth-document", "version": 2})", "damaged"},
        {"no format", QJsonDocument(QJsonObject{{"examples", QJsonArray{good}}}).toJson(), "damaged"},
        {"examples not a list", QJsonDocument(QJsonObject{{"format", kExampleListFormat}, {"examples", good}}).toJson(),
         "damaged"},
        {"too large", listOf({good}) + QByteArray(kMaxExampleListBytes, ' '), "larger than 256 KiB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ExampleListRead read = decodeExampleList(c.bytes);
        EXPECT_TRUE(read.examples.empty());
        EXPECT_TRUE(read.problem.contains(c.reasonSays)) << read.problem.toStdString();
    }
}

// Candidate folders are tried in order: one that does not exist, one with documents but no list,
// then two folders that each hold a list, of which only the first is used.
TEST(ExampleList, TheFirstFolderWithAListIsUsedAndOnlyTheDocumentsItHolds) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString empty = dir.filePath("empty"), first = dir.filePath("first"), second = dir.filePath("second");
    for (const QString& f : {empty, first, second}) ASSERT_TRUE(QDir().mkpath(f));
    // A folder of documents without a list is no folder of examples.
    write(empty + "/stray.ksynth", "{}");
    write(first + "/" + kExampleListName,
          listOf({entry("here.ksynth", "Here"), entry("gone.ksynth", "Gone"), entry("dir.ksynth", "A folder")}));
    write(first + "/here.ksynth", "{}");
    // A folder named like a document must not count as one, so "A folder" is left out just as the
    // missing gone.ksynth is.
    ASSERT_TRUE(QDir().mkpath(first + "/dir.ksynth"));
    write(second + "/" + kExampleListName, listOf({entry("there.ksynth", "There")}));
    write(second + "/there.ksynth", "{}");

    // Although second holds a list and its document, the search stops at first, so "There" never
    // appears.
    const ExampleFolder found = findExamples({dir.filePath("missing"), empty, first, second});
    EXPECT_EQ(found.path, QDir(first).absolutePath());
    EXPECT_EQ(namesOf(found.examples), std::vector<QString>{"Here"});
    // filePath joins the found folder's absolute path with the entry's file name.
    EXPECT_EQ(found.filePath(found.examples.front()), QDir(first).absolutePath() + "/here.ksynth");
    EXPECT_TRUE(found.problem.contains("gone.ksynth")) << found.problem.toStdString();

    // With no folder holding a list, the path is empty rather than that of the last folder tried.
    const ExampleFolder none = findExamples({dir.filePath("missing"), empty});
    EXPECT_TRUE(none.path.isEmpty());
    EXPECT_TRUE(none.examples.empty());
}
