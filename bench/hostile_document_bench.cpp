// Opening hostile documents: the time and the peak memory of each, every one opened by a
// fresh process of its own (this program again, with --open) so that its peak is its own.
//   build/bench/hostile_document_bench [--keep DIR]
// Prints one FIGURE line per document: the time readDocumentFile took in the child and the
// child's peak resident memory (getrusage). A child that has not finished after 60 s is
// killed and reported as blocked.
#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <cstdio>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "../tests/document/DocumentSamples.h"
#include "../tests/document/HostileDocuments.h"
#include "document/DocumentFile.h"
#include "document/DocumentLimits.h"

namespace {

using namespace ks;

// The child: opens one file and says how long it took and what came of it.
int openOne(const char* path) {
    const auto start = std::chrono::steady_clock::now();
    const DocumentReadResult read = readDocumentFile(QString::fromLocal8Bit(path));
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.1f %s\n", ms, read.ok() ? "opened" : qPrintable(read.reason.left(90)));
    return 0;
}

struct Hostile {
    std::string name;
    QByteArray bytes;  // empty: the file is made by `make` instead
};

// As many copies of `chunk` after the header as keep the document within `bytes`.
QByteArray filledWith(const Document& base, const QByteArray& chunk, qint64 bytes, int* copies) {
    const QByteArray png = test::boardPng(base);
    const qint64 room = (bytes - test::documentWithPng(base, png).size()) * 3 / 4 - 64;
    *copies = int(std::max<qint64>(1, room / chunk.size()));
    QByteArray extra;
    extra.reserve(qsizetype(*copies) * chunk.size());
    for (int i = 0; i < *copies; ++i) extra += chunk;
    return test::documentWithPng(base, test::withChunksAfterHeader(png, extra));
}

std::vector<Hostile> hostileDocuments() {
    std::vector<Hostile> all;
    const Document small = test::sampleDocument(1.0);
    const qint64 limit = kMaxDocumentBytes - 4096;
    all.push_back({"a normal drawn document", encodeDocument(small)});
    {
        // A board at the largest pixel ratio, of noise that no palette holds: the most a
        // real picture costs to decode.
        Document noisy = test::sampleDocument(kMaxBoardPixelRatio);
        quint32 x = 1;
        for (int row = 0; row < noisy.board.height(); ++row) {
            auto* line = reinterpret_cast<QRgb*>(noisy.board.scanLine(row));
            for (int col = 0; col < noisy.board.width(); ++col) line[col] = 0xFF000000u | ((x = x * 1664525u + 1013904223u) >> 8);
        }
        all.push_back({"a board of noise at pixel ratio 4", encodeDocument(noisy)});
    }
    {
        QByteArray bombs;
        const QByteArray bomb = test::zTxtBomb(36);
        for (int i = 0; i < 64; ++i) bombs += bomb;
        all.push_back({"64 zTXt chunks of 36 MiB of text each",
                       test::documentWithPng(small, test::withChunksAfterHeader(test::boardPng(small), bombs))});
    }
    int copies = 0;
    QByteArray zTxtFilled = filledWith(small, test::zTxtBomb(12), limit, &copies);
    all.push_back({std::to_string(copies) + " zTXt chunks of 12 MiB of text each", zTxtFilled});
    zTxtFilled = filledWith(small, test::zTxtBomb(1024), limit, &copies);
    all.push_back({std::to_string(copies) + " zTXt chunks of 1 GiB of text each", zTxtFilled});
    QByteArray manyChunks = filledWith(small, test::pngChunk("tEXt", "a\0b"), limit, &copies);
    all.push_back({std::to_string(copies) + " text chunks", manyChunks});
    {
        const QByteArray png = test::boardPng(small);
        qint64 mebibytes = 1024;
        QByteArray document;
        // The most zeros whose compressed stream still fits in a document.
        for (QByteArray next = document; next.size() < limit; mebibytes += 1024) {
            document = next;
            next = test::documentWithPng(small, test::withImageData(png, test::zerosStream(mebibytes)));
        }
        all.push_back({"image data of " + std::to_string((mebibytes - 2048) / 1024) + " GiB of zeros", document});
    }
    // Not the picture at all: 16 MiB lists beside the values, of the smallest JSON values.
    for (const char* item : {"0", "\"\"", "{}"}) {
        QByteArray document = encodeDocument(small);
        QByteArray list = QByteArray("\"comment\": [") + item;
        list.reserve(limit);
        while (document.size() + list.size() + 16 < limit) list += QByteArray(",") + item;
        list += "],\n    ";
        document.insert(document.indexOf("\"panel\""), list);
        all.push_back({std::string("16 MiB of JSON ") + item + " beside the values", document});
    }
    return all;
}

// The measurer, a small fresh process: runs the opener as a child of its own and reports the
// child's peak (a child's peak counts from the process it was forked from, so the large
// process that built the documents must not be that one).
int measure(const char* self, const char* path) {
    const pid_t child = ::fork();
    if (child == 0) {
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, STDERR_FILENO);  // the image decoder's warnings, thousands of them
        ::execl(self, self, "--open", path, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    const auto start = std::chrono::steady_clock::now();
    int status = 0;
    rusage usage = {};
    for (;;) {
        if (::wait4(child, &status, WNOHANG, &usage) == child) break;
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(60)) {
            ::kill(child, SIGKILL);
            ::wait4(child, &status, 0, &usage);
            std::printf("- blocked: killed after 60 s\n");
            break;
        }
        ::usleep(2000);
    }
    if (WIFSIGNALED(status) && WTERMSIG(status) != SIGKILL) std::printf("- ended by signal %d\n", WTERMSIG(status));
    std::printf("peak %ld\n", usage.ru_maxrss);
    return 0;
}

// Runs the measurer and reads what the opener and the measurer said.
std::string openInChild(const char* self, const QString& path) {
    const QByteArray command = QByteArray("'") + self + "' --measure '" + QFile::encodeName(path) + "'";
    FILE* out = ::popen(command.constData(), "r");
    if (!out) return "cannot start the measurer";
    std::string said, line;
    char buffer[512];
    double ms = 0;
    long peakKiB = 0;
    while (std::fgets(buffer, sizeof buffer, out)) {
        line = buffer;
        if (!line.empty() && line.back() == '\n') line.pop_back();
        if (std::sscanf(line.c_str(), "peak %ld", &peakKiB) == 1) continue;
        char rest[512] = {};
        if (std::sscanf(line.c_str(), "%lf %511[^\n]", &ms, rest) == 2) said = rest;
        else said = line;
    }
    ::pclose(out);
    char figure[256];
    std::snprintf(figure, sizeof figure, "%8.1f ms, peak %6.1f MiB (", ms, double(peakKiB) / 1024);
    return figure + said + ")";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--open") return openOne(argv[2]);
    if (argc == 3 && std::string(argv[1]) == "--measure") return measure(argv[0], argv[2]);
    QCoreApplication app(argc, argv);
    QTemporaryDir temporary;
    const QString dir = argc == 3 && std::string(argv[1]) == "--keep" ? QString::fromLocal8Bit(argv[2]) : temporary.path();
    const std::string self = QCoreApplication::applicationFilePath().toStdString();

    std::vector<Hostile> documents = hostileDocuments();
    documents.push_back({"a named pipe", {}});
    int index = 0;
    for (const Hostile& h : documents) {
        const QString path = dir + QString("/hostile-%1.ksynth").arg(++index);
        QFile::remove(path);
        if (h.bytes.isEmpty()) {
            ::mkfifo(QFile::encodeName(path).constData(), 0600);
        } else {
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly) || f.write(h.bytes) != h.bytes.size()) return 1;
        }
        std::printf("FIGURE hostile open: %-44s %6.2f MiB file: %s\n", h.name.c_str(), double(h.bytes.size()) / (1 << 20),
                    openInChild(self.c_str(), path).c_str());
        std::fflush(stdout);
    }
    return 0;
}
