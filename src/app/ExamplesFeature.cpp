// The examples' menu: one item per example of the folder's list, in its order.
#include "app/ExamplesFeature.h"

#include <QAction>
#include <QMenu>
#include <cstdio>

namespace ks {

ExamplesFeature::ExamplesFeature(Window& window, const QStringList& folders, QObject* parent)
    : QObject(parent), window_(window), found_(findExamples(folders)) {
    menu_ = new QMenu("Examples", window_.windowWidget());
    menu_->setObjectName("mnuexamples");
    menu_->setToolTipsVisible(true);
    for (std::size_t i = 0; i < found_.examples.size(); ++i) {
        const ExampleEntry& e = found_.examples[i];
        QString text = e.name;
        QAction* item = menu_->addAction(text.replace('&', "&&"));
        item->setObjectName(QString("mnuexample(%1)").arg(i));
        // As a paragraph, so that a long sentence wraps; escaped, so that it shows as written.
        item->setToolTip(e.description.isEmpty() ? e.name : "<p>" + e.description.toHtmlEscaped() + "</p>");
        connect(item, &QAction::triggered, this, [this, name = e.name] { openExample(name); });
    }
    if (found_.examples.empty()) {
        QAction* none = menu_->addAction("No examples found");
        none->setObjectName("mnunoexamples");
        none->setEnabled(false);
        none->setToolTip(found_.path.isEmpty() ? "Looked in: " + folders.join(", ") : found_.problem);
    }
    // Said once on stderr: a list that lost an entry is an installation's fault, not the person's.
    if (!found_.problem.isEmpty())
        std::fprintf(stderr, "Kreidon Synth 3: examples in %s: %s\n", qPrintable(found_.path), qPrintable(found_.problem));
}

bool ExamplesFeature::openExample(const QString& name) {
    for (const ExampleEntry& e : found_.examples)
        if (e.name == name) return window_.openExampleCopy(found_.filePath(e));
    return false;
}

}  // namespace ks
