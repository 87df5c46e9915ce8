#pragma once

#include <QString>

#include <functional>
#include <stdexcept>
#include <string>

// How an update ended, for the words the user is told.
enum class UpdateResult
{
    Installed,      // the new build stands at the executable's path
    UpToDate,       // the server lists the running version
    NoConnection,   // the server cannot be reached (refused, no such host, no network)
    NoAnswer,       // the server was reached but stays silent past the time-outs
    ConnectionLost, // the server broke the transfer off
    NoBuild,        // the answer holds no usable build (not a zip, no entry, an error page)
    BadSignature,   // the build is not signed by the release key
    NoRights,       // the program's folder or file may not be written
    TooLarge,       // the download or the build is larger than allowed
    Cancelled,      // the user stopped it
    Failed,         // anything else, e.g. a full disk
};

struct UpdateOutcome
{
    UpdateResult result = UpdateResult::Failed;
    // The version the server's list gives for this program; empty before the list is read.
    QString version;
    // The server as the user may be told it: host, and the port unless it is 80.
    QString server;
    // The technical text behind a failure, for the details and the log.
    QString detail;

    bool installed() const { return result == UpdateResult::Installed; }
};

// Where an update has got to, as the one who started it is told.
enum class UpdateStage
{
    CheckingVersion,
    Downloading,
    Installing,
};

// received and total count the download's bytes; total is -1 when the server does not say.
using UpdateProgressHandler = std::function<void(UpdateStage stage, qint64 received, qint64 total)>;

// A failure of an update step whose result is known where it happens.
class UpdateError : public std::runtime_error
{
  public:
    UpdateError(UpdateResult result, const std::string& what)
        : std::runtime_error(what), m_result(result)
    {
    }
    UpdateResult result() const { return m_result; }

  private:
    UpdateResult m_result;
};
