#pragma once

#include <QString>
#include <functional>

class DbError;

// How a database failure is put to the user: the program installs its own words (and logs
// the engine's text); until then a failure is shown by its own text.
struct DbErrorWords
{
    QString text;
    // The engine's own text, shown on request; empty when the text says all.
    QString details;

    using Explainer = std::function<DbErrorWords(const DbError&)>;
    // An empty explainer restores the failure's own text.
    static void install(Explainer explainer);
    static DbErrorWords of(const DbError& error);
};
