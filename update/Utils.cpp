/*
 * Downloads a URL with libcurl and passes the body to a sink supplied by the caller, which either
 * collects it into lines or writes it to a device. httpGet creates one client per call and points
 * both libcurl callbacks at a Transfer record on its own stack. It runs the transfer, then turns
 * what the callbacks recorded into a TransferEnd or an exception. receiveBody enforces the size
 * cap and feeds the sink, while watchTransfer polls for a cancel, detects stalls and reports
 * progress. Exceptions raised inside the callbacks are parked in the Transfer and rethrown once
 * curl_easy_perform returns, ahead of any other outcome.
 */
#include "update/Utils.h"

#include "update/UpdateLog.h"
#include "update/UpdateResult.h"

#include <QByteArray>
#include <QUrl>

#include <curl/curl.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

namespace {

struct CurlDeleter
{
    // Lets the handle be released on every way out of httpGet, including a throw from setOption.
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;

// Passes the body on in pieces and stops the transfer once it grows past the cap.
struct Transfer
{
    std::function<void(const char*, qint64)> sink;
    qint64 maxSize = 0;
    qint64 received = 0;
    const TransferOptions* options = nullptr;
    // Starts below any byte count, so the first callback always counts as growth and restarts the
    // stall clock.
    qint64 seen = -1;
    bool cancelled = false;
    bool stalled = false;
    // When the body last grew, or the transfer began.
    std::chrono::steady_clock::time_point lastByte = std::chrono::steady_clock::now();
    std::exception_ptr error;

    // Sticky: once a cancel has been seen, later calls report it even if the flag is cleared
    // again.
    bool cancelRequested()
    {
        if (options->cancel && options->cancel->load())
            cancelled = true;
        return cancelled;
    }
};

UpdateError tooLarge(qint64 maxSize)
{
    return UpdateError(
        UpdateResult::TooLarge,
        QStringLiteral("the answer is larger than %1 bytes").arg(maxSize).toStdString());
}

size_t receiveBody(char* data, size_t size, size_t count, void* userData)
{
    auto* transfer = static_cast<Transfer*>(userData);
    const qint64 length = qint64(size * count);
    if (transfer->cancelRequested())
        return 0;
    try {
        // A body without a length is only known to be too large once it is.
        if (length > transfer->maxSize - transfer->received)
            throw tooLarge(transfer->maxSize);
        transfer->received += length;
        transfer->sink(data, length);
        return size * count;
    } catch (...) {
        // Must not unwind through the C library; rethrown once the transfer has stopped.
        transfer->error = std::current_exception();
        // Returning fewer bytes than were offered makes libcurl abort the transfer; httpGet checks
        // error before the result code.
        return 0;
    }
}

// Called by the client about once a second even while nothing arrives: where a cancel is seen.
int watchTransfer(void* userData, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t)
{
    auto* transfer = static_cast<Transfer*>(userData);
    if (transfer->cancelRequested())
        return 1;
    const auto clock = std::chrono::steady_clock::now();
    // The count has not moved since the last call, so silence is measured; with stallSeconds 30
    // and the last growth at t=0, a call at t=30 sets stalled and aborts.
    if (now == transfer->seen) {
        transfer->stalled =
            clock - transfer->lastByte >= std::chrono::seconds(transfer->options->stallSeconds);
        return transfer->stalled ? 1 : 0;
    }
    transfer->seen = now;
    transfer->lastByte = clock;
    if (!transfer->options->progress)
        return 0;
    try {
        // libcurl reports 0 when the total is not known, which is passed on as -1.
        transfer->options->progress(qint64(now), total > 0 ? qint64(total) : -1);
        return 0;
    } catch (...) {
        transfer->error = std::current_exception();
        return 1;
    }
}

// CURLE_OPERATION_TIMEDOUT covers both the connect and the total time-out; every code not listed
// counts as a lost connection.
TransferEnd endOf(CURLcode code)
{
    switch (code) {
    case CURLE_OK:
        return TransferEnd::Answered;
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return TransferEnd::NoConnection;
    case CURLE_OPERATION_TIMEDOUT:
        return TransferEnd::NoAnswer;
    default:
        return TransferEnd::ConnectionLost;
    }
}

// Turns any failure to set an option into a runtime_error carrying libcurl's message.
template <typename T> void setOption(CURL* curl, CURLoption option, T value)
{
    const CURLcode code = curl_easy_setopt(curl, option, value);
    if (code != CURLE_OK)
        throw std::runtime_error(curl_easy_strerror(code));
}

CurlHandle newClient()
{
    static std::once_flag initialised;
    // Global set-up runs once per process; if it throws, the flag stays unset and the next call
    // tries again.
    std::call_once(initialised, [] {
        const CURLcode code = curl_global_init(CURL_GLOBAL_DEFAULT);
        if (code != CURLE_OK)
            throw std::runtime_error(curl_easy_strerror(code));
    });
    CurlHandle curl(curl_easy_init());
    if (!curl)
        throw std::runtime_error("cannot create an HTTP client");
    return curl;
}

// The address as a log line may show it: no user or password.
QByteArray shownUrl(const QString& url)
{
    return QUrl(url).toString(QUrl::RemoveUserInfo).toUtf8();
}

TransferEnd httpGet(const QString& url, qint64 maxSize, const TransferOptions& options,
                    std::function<void(const char*, qint64)> sink)
{
    if (maxSize <= 0)
        throw std::runtime_error("no size is allowed for the answer");
    // Outlives the handle, which may write to it until it is cleaned up.
    char failure[CURL_ERROR_SIZE] = {};
    CurlHandle curl = newClient();
    Transfer transfer;
    transfer.sink = std::move(sink);
    transfer.maxSize = maxSize;
    transfer.options = &options;
    // Kept in a named string for the whole call, so the pointer handed to the handle stays valid.
    const std::string address = url.toStdString();
    setOption(curl.get(), CURLOPT_URL, address.c_str());
    setOption(curl.get(), CURLOPT_HTTPGET, 1L);
    setOption(curl.get(), CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_0));
    setOption(curl.get(), CURLOPT_TIMEOUT, long(options.totalTimeoutSeconds));
    setOption(curl.get(), CURLOPT_CONNECTTIMEOUT, long(options.connectTimeoutSeconds));
    setOption(curl.get(), CURLOPT_FOLLOWLOCATION, 0L);
    // Go straight to the server, whatever proxy the environment names.
    setOption(curl.get(), CURLOPT_NOPROXY, "*");
    // Keeps libcurl from using signals for its time-outs, so the call can run on any thread.
    setOption(curl.get(), CURLOPT_NOSIGNAL, 1L);
    // A body announced as too large is refused before any of it is read.
    setOption(curl.get(), CURLOPT_MAXFILESIZE_LARGE, curl_off_t(maxSize));
    setOption(curl.get(), CURLOPT_WRITEFUNCTION, &receiveBody);
    setOption(curl.get(), CURLOPT_WRITEDATA, &transfer);
    setOption(curl.get(), CURLOPT_ERRORBUFFER, failure);
    // Without this, libcurl never calls watchTransfer, so cancels, stalls and progress would go
    // unseen.
    setOption(curl.get(), CURLOPT_NOPROGRESS, 0L);
    setOption(curl.get(), CURLOPT_XFERINFOFUNCTION, &watchTransfer);
    setOption(curl.get(), CURLOPT_XFERINFODATA, &transfer);

    const CURLcode code = curl_easy_perform(curl.get());
    // Checked in this order because an abort from a callback also leaves an error code, which
    // endOf would otherwise report as a lost connection.
    if (transfer.error)
        std::rethrow_exception(transfer.error);
    if (transfer.cancelled) {
        qCInfo(lcUpdate, "GET %s: cancelled", shownUrl(url).constData());
        return TransferEnd::Cancelled;
    }
    if (transfer.stalled) {
        // A server that accepts and then stays silent ends the transfer, not the user's patience.
        qCWarning(lcUpdate, "GET %s: no answer: nothing received for %d seconds",
                  shownUrl(url).constData(), transfer.options->stallSeconds);
        return TransferEnd::NoAnswer;
    }
    // Reached when the announced length exceeds the cap, before any of the body was read.
    if (code == CURLE_FILESIZE_EXCEEDED)
        throw tooLarge(maxSize);
    if (code != CURLE_OK) {
        qCWarning(lcUpdate, "GET %s: no answer: %s", shownUrl(url).constData(),
                  failure[0] != '\0' ? failure : curl_easy_strerror(code));
        return endOf(code);
    }
    long status = 0;
    // The status is only logged: any status code, even an error, still counts as an answer.
    if (curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status >= 400)
        qCWarning(lcUpdate, "GET %s: the server answered %ld", shownUrl(url).constData(), status);
    return TransferEnd::Answered;
}

// Splits at CR, LF or CR LF, keeping empty lines between breaks but adding none after a final
// break; "a\r\n\nb\n" gives "a", "" and "b".
QStringList splitLines(const QByteArray& body)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = body.size();
    while (start < size) {
        qsizetype end = start;
        while (end < size && body[end] != '\r' && body[end] != '\n')
            ++end;
        lines.append(QString::fromLatin1(body.constData() + start, end - start));
        if (end < size && body[end] == '\r' && end + 1 < size && body[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
    return lines;
}

} // namespace

TransferEnd GetUrlText(const QString& url, QStringList& lines, qint64 maxSize,
                       const TransferOptions& options)
{
    QByteArray body;
    const TransferEnd end =
        httpGet(url, maxSize, options,
                [&body](const char* data, qint64 length) { body.append(data, length); });
    // Only an answer replaces the caller's lines; on any other end they are left untouched.
    if (end == TransferEnd::Answered)
        lines = splitLines(body);
    return end;
}

TransferEnd GetUrlFile(const QString& url, QIODevice& target, qint64 maxSize,
                       const TransferOptions& options)
{
    return httpGet(url, maxSize, options, [&target](const char* data, qint64 length) {
        // A short write throws inside receiveBody, which parks the exception, stops the transfer
        // and lets httpGet rethrow it.
        if (target.write(data, length) != length)
            throw std::runtime_error(QStringLiteral("cannot store the answer: %1")
                                         .arg(target.errorString())
                                         .toStdString());
    });
}
