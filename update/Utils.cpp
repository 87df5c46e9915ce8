#include "update/Utils.h"

#include "update/UpdateLog.h"

#include <QUrl>

#include <curl/curl.h>

#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

constexpr long TransferTimeoutSeconds = 90;

struct CurlDeleter
{
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;

struct Transfer
{
    QByteArray body;
    std::exception_ptr error;
};

size_t appendBody(char* data, size_t size, size_t count, void* userData)
{
    auto* transfer = static_cast<Transfer*>(userData);
    try {
        transfer->body.append(data, static_cast<qsizetype>(size * count));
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

// The body when an answer came, nothing on a transport failure.
std::optional<QByteArray> httpGet(const QString& url)
{
    // Outlives the handle, which may write to it until it is cleaned up.
    char failure[CURL_ERROR_SIZE] = {};
    CurlHandle curl = newClient();
    Transfer transfer;
    const std::string address = url.toStdString();
    setOption(curl.get(), CURLOPT_URL, address.c_str());
    setOption(curl.get(), CURLOPT_HTTPGET, 1L);
    setOption(curl.get(), CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_0));
    setOption(curl.get(), CURLOPT_TIMEOUT, TransferTimeoutSeconds);
    setOption(curl.get(), CURLOPT_FOLLOWLOCATION, 0L);
    // Go straight to the server, whatever proxy the environment names.
    setOption(curl.get(), CURLOPT_NOPROXY, "*");
    setOption(curl.get(), CURLOPT_NOSIGNAL, 1L);
    setOption(curl.get(), CURLOPT_WRITEFUNCTION, &appendBody);
    setOption(curl.get(), CURLOPT_WRITEDATA, &transfer);
    setOption(curl.get(), CURLOPT_ERRORBUFFER, failure);

    const CURLcode code = curl_easy_perform(curl.get());
    if (transfer.error)
        std::rethrow_exception(transfer.error);
    if (code != CURLE_OK) {
        qCWarning(lcUpdate, "GET %s: no answer: %s", shownUrl(url).constData(),
                  failure[0] != '\0' ? failure : curl_easy_strerror(code));
        return std::nullopt;
    }
    long status = 0;
    if (curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status >= 400)
        qCWarning(lcUpdate, "GET %s: the server answered %ld", shownUrl(url).constData(), status);
    return transfer.body;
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

void GetUrlText(const QString& url, QStringList& lines)
{
    if (const std::optional<QByteArray> body = httpGet(url))
        lines = splitLines(*body);
}

void GetUrlData(const QString& url, QByteArray& data)
{
    if (const std::optional<QByteArray> body = httpGet(url))
        data = *body;
}
