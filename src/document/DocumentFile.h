#pragma once
#include <QByteArray>
#include <QString>

#include "document/DocumentFormat.h"

namespace ks {

// Reads a document file, never more than kMaxDocumentBytes of it.
DocumentReadResult readDocumentFile(const QString& path);

// Writes atomically: the bytes go to a temporary file beside the target (a link's target),
// which replaces the target only once everything is on disk, so a failure leaves the old file
// as it was. Returns an empty string, or the reason of the failure in plain words ("The disk
// is full.").
QString writeDocumentFile(const QString& path, const QByteArray& bytes);

}  // namespace ks
