#pragma once

#include "platform/core/FbRef.h"

#include <firebird/Interface.h>

#include <QString>

class DbError;

// Process-wide entry points of the Firebird client library.
namespace FbClient {

Firebird::IMaster* master();
Firebird::IUtil* util();
// The provider that reaches both database files and servers.
FbRef<Firebird::IProvider> dispatcher();

// Runs f with a throwing status wrapper; a Firebird error becomes a DbError with its text.
template <typename F>
auto call(F&& f) -> decltype(f(static_cast<Firebird::ThrowStatusWrapper*>(nullptr)));

[[noreturn]] void raise(const Firebird::FbException& e);

// True when e says the connection to the database is gone (network, server stopped, shut down).
bool isConnectionLost(const DbError& e);
// How many such errors the process has met: a connection checks itself when this moved.
int connectionLosses();

} // namespace FbClient

#include "platform/core/DbError.h"

template <typename F>
auto FbClient::call(F&& f) -> decltype(f(static_cast<Firebird::ThrowStatusWrapper*>(nullptr)))
{
    const FbRef<Firebird::IStatus> status(master()->getStatus());
    Firebird::ThrowStatusWrapper wrapper(status.get());
    try {
        return f(&wrapper);
    } catch (const Firebird::FbException& e) {
        raise(e);
    }
}
