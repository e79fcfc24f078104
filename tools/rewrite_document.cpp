// Reads a document of any format version the program reads and writes it again in the
// current version, with the same values and board: how the newer samples in
// tests/document/samples were made from the older ones.
//   ks-rewrite-document FROM TO
#include <QCoreApplication>
#include <cstdio>

#include "document/DocumentFile.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: ks-rewrite-document FROM TO\n");
        return 2;
    }
    const ks::DocumentReadResult read = ks::readDocumentFile(QString::fromLocal8Bit(argv[1]));
    if (!read.ok()) {
        std::fprintf(stderr, "%s: %s\n", argv[1], qPrintable(read.reason));
        return 1;
    }
    const QString error = ks::writeDocumentFile(QString::fromLocal8Bit(argv[2]), ks::encodeDocument(*read.document));
    if (!error.isEmpty()) {
        std::fprintf(stderr, "%s: %s\n", argv[2], qPrintable(error));
        return 1;
    }
    return 0;
}
