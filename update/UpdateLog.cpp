#include "update/UpdateLog.h"

// Information and above by default: an installed update is worth a line too.
Q_LOGGING_CATEGORY(lcUpdate, "selvora.update", QtInfoMsg)
