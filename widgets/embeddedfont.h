#pragma once

#include <QString>

// First family name of an embedded font file (e.g. ":/fonts/Poppins-SemiBold.ttf").
// The file is added to the application font database on the first successful call
// only, so building many rows does not load the same font again and again.
// Returns an empty string when the file cannot be loaded.
QString embeddedFontFamily(const QString &resourcePath);
