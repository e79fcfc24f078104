#pragma once
#include <QFileDialog>

namespace ks {

// The save dialog for an audio file (Export Audio…, Record): Qt's own dialog on every
// desktop, so that the name its default suffix completes ("song" into "song.wav", by the
// chosen filter) is the name its overwrite question looks at. A name that ends in anything
// but .wav or .flac is refused in the dialog, with the endings it takes; it is never completed
// into a second suffix.
class AudioFileDialog : public QFileDialog {
    Q_OBJECT
public:
    AudioFileDialog(QWidget* parent, const QString& title, const QString& directory, const QString& name = QString());

    // The chosen file, or empty when the dialog was cancelled.
    static QString ask(QWidget* parent, const QString& title, const QString& directory,
                       const QString& name = QString());

    // The same, opened in the folder and on the format last chosen for `purpose` ("export",
    // "record"), kept in the user's settings; `folder` when there is none yet or it is gone.
    // `baseName` without a suffix takes the format's. The choice is written back once
    // accepted; `settingsProblem` receives why it could not be, if so.
    static QString askRemembering(QWidget* parent, const QString& title, const QString& purpose, const QString& folder,
                                  const QString& baseName, QString* settingsProblem);

public slots:
    void accept() override;
};

}  // namespace ks
