#include "update/Utils.h"

#include "update/UpdateLog.h"

#include <QByteArray>
#include <QUrl>

#include <curl/curl.h>

#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

namespace {

constexpr long TransferTimeoutSeconds = 90;

struct CurlDeleter
{
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;

// Passes the body on in pieces and stops the transfer once it grows past the cap.
struct Transfer
{
    std::function<void(const char*, qint64)> sink;
    qint64 maxSize = 0;
    qint64 received = 0;
    std::exception_ptr error;
};

std::runtime_error tooLarge(qint64 maxSize)
{
    return std::runtime_error(
        QStringLiteral("the answer is larger than %1 bytes").arg(maxSize).toStdString());
}

size_t receiveBody(char* data, size_t size, size_t count, void* userData)
{
    auto* transfer = static_cast<Transfer*>(userData);
    const qint64 length = qint64(size * count);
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
        return 0;
    }
}

template <typename T> void setOption(CURL* curl, CURLoption option, T value)
{
    const CURLcode code = curl_easy_setopt(curl, option, value);
    if (code != CURLE_OK)
        throw std::runtime_error(curl_easy_strerror(code));
}

CurlHandle newClient()
{
    static std::once_flag initialised;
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

// True when an answer came, false on a transport failure.
bool httpGet(const QString& url, qint64 maxSize, std::function<void(const char*, qint64)> sink)
{
    if (maxSize <= 0)
        throw std::runtime_error("no size is allowed for the answer");
    // Outlives the handle, which may write to it until it is cleaned up.
    char failure[CURL_ERROR_SIZE] = {};
    CurlHandle curl = newClient();
    Transfer transfer;
    transfer.sink = std::move(sink);
    transfer.maxSize = maxSize;
    const std::string address = url.toStdString();
    setOption(curl.get(), CURLOPT_URL, address.c_str());
    setOption(curl.get(), CURLOPT_HTTPGET, 1L);
    setOption(curl.get(), CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_0));
    setOption(curl.get(), CURLOPT_TIMEOUT, TransferTimeoutSeconds);
    setOption(curl.get(), CURLOPT_FOLLOWLOCATION, 0L);
    // Go straight to the server, whatever proxy the environment names.
    setOption(curl.get(), CURLOPT_NOPROXY, "*");
    setOption(curl.get(), CURLOPT_NOSIGNAL, 1L);
    // A body announced as too large is refused before any of it is read.
    setOption(curl.get(), CURLOPT_MAXFILESIZE_LARGE, curl_off_t(maxSize));
    setOption(curl.get(), CURLOPT_WRITEFUNCTION, &receiveBody);
    setOption(curl.get(), CURLOPT_WRITEDATA, &transfer);
    setOption(curl.get(), CURLOPT_ERRORBUFFER, failure);

    const CURLcode code = curl_easy_perform(curl.get());
    if (transfer.error)
        std::rethrow_exception(transfer.error);
    if (code == CURLE_FILESIZE_EXCEEDED)
        throw tooLarge(maxSize);
    if (code != CURLE_OK) {
        qCWarning(lcUpdate, "GET %s: no answer: %s", shownUrl(url).constData(),
                  failure[0] != '\0' ? failure : curl_easy_strerror(code));
        return false;
    }
    long status = 0;
    if (curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status >= 400)
        qCWarning(lcUpdate, "GET %s: the server answered %ld", shownUrl(url).constData(), status);
    return true;
}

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

void GetUrlText(const QString& url, QStringList& lines, qint64 maxSize)
{
    QByteArray body;
    if (httpGet(url, maxSize,
                [&body](const char* data, qint64 length) { body.append(data, length); }))
        lines = splitLines(body);
}

bool GetUrlFile(const QString& url, QIODevice& target, qint64 maxSize)
{
    return httpGet(url, maxSize, [&target](const char* data, qint64 length) {
        if (target.write(data, length) != length)
            throw std::runtime_error(QStringLiteral("cannot store the answer: %1")
                                         .arg(target.errorString())
                                         .toStdString());
    });
}
