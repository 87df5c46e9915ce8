#pragma once

#include <QIODevice>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

// Plain HTTP/1.0 GET of a URL. A response with any status code counts as an answer; a transport
// failure (no connection, no answer, cut transfer, time-out) or a cancel does not. A body longer
// than maxSize bytes, whether announced or counted as it arrives, is refused with UpdateError
// (TooLarge) as soon as it is known, without receiving the rest; failures of the client itself
// throw std::runtime_error.

enum class TransferEnd
{
    Answered,
    NoConnection,   // refused, unknown host, unreachable network
    NoAnswer,       // the connect or stall time-out ran out
    ConnectionLost, // closed or broken before the answer was complete
    Cancelled,
};

struct TransferOptions
{
    int connectTimeoutSeconds = 15;
    // No byte for this long ends the transfer as unanswered.
    int stallSeconds = 30;
    int totalTimeoutSeconds = 90;
    // Set from another thread to stop the transfer; it ends within about a second.
    const std::atomic_bool* cancel = nullptr;
    // Called on the transfer's thread as the body arrives; total is -1 when not announced.
    std::function<void(qint64 received, qint64 total)> progress;
};

// The body's lines (split at CR, LF or CR LF), one character per byte of the body. An answer
// replaces the target; anything else leaves it as it was.
TransferEnd GetUrlText(const QString& url, QStringList& lines, qint64 maxSize,
                       const TransferOptions& options = {});

// Writes the body to target as it arrives. Short of an answer, target may hold part of the body.
TransferEnd GetUrlFile(const QString& url, QIODevice& target, qint64 maxSize,
                       const TransferOptions& options = {});
