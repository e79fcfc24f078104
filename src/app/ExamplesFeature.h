#pragma once
#include <QObject>
#include <QString>
#include <QStringList>

#include "document/ExampleCatalogue.h"

class QMenu;
class QWidget;

namespace ks {

// File > Examples: the documents shipped with the program, listed by name with what to listen
// for as each one's tip. Choosing one opens a copy of it as a new untitled document, so the
// example itself is never written.
class ExamplesFeature : public QObject {
    Q_OBJECT
public:
    // What the examples need of the window they serve.
    class Window {
    public:
        // The window itself: the parent of the menu, whose font it takes.
        virtual QWidget* windowWidget() = 0;
        // Opens a copy of the document in `path` as a new untitled document; false when it
        // could not, which the window has told.
        virtual bool openExampleCopy(const QString& path) = 0;

    protected:
        ~Window() = default;
    };

    // Looks for the examples in the first of `folders` that holds a list of them.
    ExamplesFeature(Window& window, const QStringList& folders = exampleFolders(), QObject* parent = nullptr);

    // "Examples", for the file menu.
    QMenu* menu() const { return menu_; }
    // Where the examples were found, and which; empty when there are none.
    const ExampleFolder& examples() const { return found_; }
    // Opens a copy of the example; false when there is no such example or it could not be opened.
    bool openExample(const QString& name);

private:
    Window& window_;
    ExampleFolder found_;
    QMenu* menu_ = nullptr;
};

}  // namespace ks
