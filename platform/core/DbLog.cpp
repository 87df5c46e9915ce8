/*
 * Defines lcDb; debug messages stay off unless logging rules enable them.
 */
#include "platform/core/DbLog.h"

Q_LOGGING_CATEGORY(lcDb, "selvora.db", QtInfoMsg)
