#pragma once

#include <QLoggingCategory>

// Why an update did not happen, for the program's log file. Never carries a key.
Q_DECLARE_LOGGING_CATEGORY(lcUpdate)
