#pragma once

#include <QByteArray>
#include <QString>

// Extracts from a zip archive held in memory the entry whose stored path (folder inside the
// archive and file name) equals entryName, letters A to Z compared without regard to case; so an
// entry inside a folder never matches a bare name. The output is emptied first and stays empty
// when no entry matches. An archive that cannot be read throws std::runtime_error.
void UnzipEntry(const QByteArray& archive, QByteArray& output, const QString& entryName);
