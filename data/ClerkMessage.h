#pragma once

#include <QString>

class DbError;

// A failure said so a clerk knows what happened and what to do; the engine's own text goes
// to the details (and the log), never alone.
struct ClerkMessage
{
    QString text;
    QString details;

    // The words for the engine's failures the office meets: a record in use, a duplicate, a
    // text too long, a row being edited or changed elsewhere, a lost connection, missing
    // rights, a full disk, a missing or unreadable file. Anything else keeps the engine's text
    // as the details under a general sentence. A failure of the program's own (no engine code)
    // is already in words and stays as it is.
    static ClerkMessage explain(const DbError& error);
    // The same; a student refused deletion for their payments is told how many there are.
    static ClerkMessage explain(const DbError& error, int paymentsOfStudent);
};
