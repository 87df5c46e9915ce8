#pragma once

#include <firebird/Interface.h>

#include <QString>

// Process-wide entry points of the Firebird client library.
namespace FbClient {

Firebird::IMaster* master();
Firebird::IUtil* util();

// Runs f with a throwing status wrapper; a Firebird error becomes a DbError with its text.
template <typename F>
auto call(F&& f) -> decltype(f(static_cast<Firebird::ThrowStatusWrapper*>(nullptr)));

[[noreturn]] void raise(const Firebird::FbException& e);

} // namespace FbClient

#include "platform/core/DbError.h"

template <typename F>
auto FbClient::call(F&& f) -> decltype(f(static_cast<Firebird::ThrowStatusWrapper*>(nullptr)))
{
    Firebird::ThrowStatusWrapper status(master()->getStatus());
    struct Dispose
    {
        Firebird::ThrowStatusWrapper& s;
        ~Dispose() { s.dispose(); }
    } dispose{status};
    try {
        return f(&status);
    } catch (const Firebird::FbException& e) {
        raise(e);
    }
}
