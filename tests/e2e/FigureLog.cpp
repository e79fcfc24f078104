/*
 * Prints a measured figure to stdout with a "FIGURE" prefix and appends it to figures.txt one
 * folder above the test executable, stamped with the current time and the running test's name.
 */
#include "FigureLog.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTextStream>
#include <cstdio>

namespace ks::test {

void reportFigure(const std::string& line) {
    std::printf("FIGURE %s\n", line.c_str());
    std::fflush(stdout);
    QFile file(QDir(QCoreApplication::applicationDirPath()).absoluteFilePath("../figures.txt"));
    // If the file cannot be opened, the figure is only printed.
    if (!file.open(QIODevice::Append | QIODevice::Text)) return;
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    QTextStream out(&file);
    // Outside a running test, current_test_info() is null and "-" takes the test's name.
    out << QDateTime::currentDateTime().toString(Qt::ISODate) << ' '
        << (test ? QString("%1.%2").arg(test->test_suite_name(), test->name()) : QString("-")) << ": "
        << QString::fromStdString(line) << '\n';
}

}  // namespace ks::test
