#pragma once

#include <QIODevice>
#include <QString>

// Extracts from the zip archive file at archivePath the entry whose stored path (folder inside
// the archive and file name) equals entryName, letters A to Z compared without regard to case; so
// an entry inside a folder never matches a bare name. The entry is written to output as it
// inflates. False when no entry matches. Throws UpdateError: NoBuild when the archive cannot be
// read, TooLarge when the entry holds more than maxSize bytes by its stored size (then nothing is
// written) or as it inflates (then output holds at most maxSize bytes of it); std::runtime_error
// when output refuses the bytes.
bool UnzipEntry(const QString& archivePath, QIODevice& output, const QString& entryName,
                qint64 maxSize);
