#pragma once
// Lives in a static library that links cv_resources, so the test executable
// also receives the bundle the way the program's modules pass it on.

#include <QByteArray>
#include <QString>

namespace cvtest {

// The bytes of a file in the resource tree; empty when it cannot be opened.
QByteArray readResource(const QString &path);

} // namespace cvtest
