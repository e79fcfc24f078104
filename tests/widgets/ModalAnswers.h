#pragma once
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <vector>

namespace ks::test {

// Runs `open` and answers the modal windows that open while it runs, each new one with the
// next of `answers`: a dialog, the question it asks, the dialog again once the question is
// answered. An answer that accepts or closes a dialog does it queued
// (QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection)), so that a question the
// dialog asks then opens outside the answer. A modal window with no answer left is a failure
// and is closed, so that the test ends. Returns how many answers were used.
inline std::size_t answerModalsInTurn(const std::function<void()>& open,
                                      const std::vector<std::function<void(QWidget*)>>& answers) {
    std::size_t next = 0;
    QWidget* last = nullptr;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == last) return;
        last = modal;
        if (next < answers.size()) {
            answers[next++](modal);
            return;
        }
        ADD_FAILURE() << "an unexpected modal window: " << modal->metaObject()->className();
        QMetaObject::invokeMethod(modal, "close", Qt::QueuedConnection);
    });
    poll.start(5);
    open();
    poll.stop();
    return next;
}

// Answers for answerModalsInTurn.
using ModalAnswer = std::function<void(QWidget*)>;

// A file dialog: `name` typed into the folder `dir` under the filter `filter` (the dialog's
// first when empty), then its accept button, as a person would.
inline ModalAnswer typeFileName(const QString& dir, const QString& name, const QString& filter = QString()) {
    return [=](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog) {
            ADD_FAILURE() << "a file dialog was expected, not " << modal->metaObject()->className();
            QMetaObject::invokeMethod(modal, "close", Qt::QueuedConnection);
            return;
        }
        dialog->setDirectory(dir);
        if (!filter.isEmpty()) dialog->selectNameFilter(filter);
        dialog->selectFile(name);
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    };
}

// A message box: its text into `text`, answered with `button`.
inline ModalAnswer pressInMessageBox(QString& text, QMessageBox::StandardButton button) {
    return [&text, button](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box || !box->button(button)) {
            ADD_FAILURE() << "a message box with that button was expected, not " << modal->metaObject()->className();
            QMetaObject::invokeMethod(modal, "close", Qt::QueuedConnection);
            return;
        }
        text = box->text();
        box->button(button)->click();
    };
}

// Any dialog, cancelled.
inline ModalAnswer cancelDialog() {
    return [](QWidget* modal) { QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection); };
}

}  // namespace ks::test
