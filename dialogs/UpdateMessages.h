#pragma once

#include "update/UpdateResult.h"

#include <QString>

// The words the user is told about a program update.
namespace UpdateMessages {

QString caption();
// What the progress window says at each stage.
QString stage(UpdateStage stage);
// "1,2 МБ из 3,4 МБ", or "1,2 МБ" while the total is not known (total < 0).
QString bytes(qint64 received, qint64 total);
// The message box text of the outcome; empty for a cancel, which is told nothing.
QString outcome(const UpdateOutcome& outcome);

} // namespace UpdateMessages
