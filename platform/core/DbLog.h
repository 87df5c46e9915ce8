#pragma once

#include <QLoggingCategory>

// Connection and database failures, for the program's log file.
Q_DECLARE_LOGGING_CATEGORY(lcDb)
