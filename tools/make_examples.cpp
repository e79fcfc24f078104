// Makes the example documents by drawing them through the program's own board and pen on an
// offline synthesizer, and writes them with the list of examples (examples.json: file, name
// and description of each, in menu order), which the program's File > Examples reads and a
// build step may turn into presets.
//   ks-make-examples FOLDER
#include <QApplication>
#include <QDir>
#include <cstdio>
#include <exception>

#include "document/DocumentFile.h"
#include "document/DocumentFormat.h"
#include "document/ExampleCatalogue.h"
#include "examples/ExampleDrawings.h"

int main(int argc, char** argv) {
    // No window is shown: the board draws on the offscreen screen at pixel ratio 1.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qunsetenv("QT_SCALE_FACTOR");
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: ks-make-examples FOLDER\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.mkpath(".")) {
        std::fprintf(stderr, "ks-make-examples: cannot make the folder %s\n", argv[1]);
        return 1;
    }
    std::vector<ks::ExampleEntry> list;
    for (const auto& example : ks::examples::exampleDrawings()) {
        ks::Document document;
        try {
            ks::examples::ExampleSheet sheet;
            example.draw(sheet);
            document = sheet.document(example.description);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "ks-make-examples: %s: %s\n", qPrintable(example.file), e.what());
            return 1;
        }
        const QString path = folder.filePath(example.file);
        const QString error = ks::writeDocumentFile(path, ks::encodeDocument(document));
        if (!error.isEmpty()) {
            std::fprintf(stderr, "ks-make-examples: %s: %s\n", qPrintable(path), qPrintable(error));
            return 1;
        }
        list.push_back({example.file, example.name, example.description});
    }
    const QString listPath = folder.filePath(ks::kExampleListName);
    const QString error = ks::writeDocumentFile(listPath, ks::encodeExampleList(list));
    if (!error.isEmpty()) {
        std::fprintf(stderr, "ks-make-examples: %s: %s\n", qPrintable(listPath), qPrintable(error));
        return 1;
    }
    return 0;
}
