/*
 * Keeps one process-wide explainer in a function-local static; install replaces it, and of uses it
 * when set, else returns the error's message without details.
 */
#include "platform/core/DbErrorWords.h"

#include "platform/core/DbError.h"

namespace {

DbErrorWords::Explainer& current()
{
    static DbErrorWords::Explainer explainer;
    return explainer;
}

} // namespace

void DbErrorWords::install(Explainer explainer)
{
    current() = std::move(explainer);
}

DbErrorWords DbErrorWords::of(const DbError& error)
{
    if (current())
        return current()(error);
    return {error.message(), {}};
}
