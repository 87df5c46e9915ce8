#pragma once

#include "platform/report/ReportError.h"

// The user stopped a long piece of work; nothing is to be shown for it.
class ReportCancelled : public ReportError
{
  public:
    ReportCancelled() : ReportError(QStringLiteral("Отменено")) {}
};
