#include "platform/core/BackupService.h"

#include "platform/core/FbClient.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <ibase.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

using namespace Firebird;
using Reason = BackupError::Reason;

namespace {

// The engine prints a line every so many records; each line is one round trip.
constexpr int kVerboseInterval = 20000;
// A query waits at most this long for output, so a cancel is seen within a second.
constexpr unsigned char kQueryTimeout[] = {isc_info_svc_timeout, 1, 0, 0, 0};
constexpr qint64 kReplyBuffer = 65000;
// The most the engine takes in one send item (it loses larger ones, though the length field
// would allow 64 KB).
constexpr qint64 kMaxSendChunk = 32768;
constexpr qint64 kReportIntervalMs = 100;

Reason reasonOf(int err)
{
    switch (err) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return Reason::NoSpace;
    case EACCES:
    case EPERM:
    case EROFS:
        return Reason::NoRights;
    case ENOENT:
    case ENOTDIR:
        return Reason::FolderMissing;
    case EEXIST:
        return Reason::TargetExists;
    default:
        return Reason::FileError;
    }
}

BackupError osError(int err, const QString& path)
{
    return BackupError(reasonOf(err), path, QString::fromLocal8Bit(std::strerror(err)));
}

// An engine failure, sorted by the engine's own code where one means a cause the user can
// remove.
BackupError engineError(const DbError& e, const QString& path)
{
    // An I/O failure carries the system's own text, in this process's language.
    const auto says = [&](int err) {
        return e.message().contains(QString::fromLocal8Bit(std::strerror(err)));
    };
    if (says(ENOSPC) || says(EDQUOT))
        return BackupError(Reason::NoSpace, path, e.message(), e.code());
    if (says(EACCES) || says(EPERM) || says(EROFS))
        return BackupError(Reason::NoRights, path, e.message(), e.code());
    switch (e.code()) {
    case isc_gbak_disk_space_ex:
        return BackupError(Reason::NoSpace, path, e.message(), e.code());
    case isc_gbak_db_exists:
        return BackupError(Reason::TargetExists, path, e.message(), e.code());
    default:
        return BackupError(Reason::Engine, path, e.message(), e.code());
    }
}

QByteArray fileName(const QString& path)
{
    return QFile::encodeName(path);
}

void checkFolder(const QString& target)
{
    const QString folder = QFileInfo(target).absolutePath();
    if (!QFileInfo(folder).isDir())
        throw BackupError(Reason::FolderMissing, folder,
                          QString::fromLocal8Bit(std::strerror(ENOENT)));
}

void checkReadable(const QString& file)
{
    const QFileInfo info(file);
    if (!info.exists())
        throw BackupError(Reason::SourceMissing, file,
                          QString::fromLocal8Bit(std::strerror(ENOENT)));
    // Reading is not the writing the rights message speaks of.
    if (info.isDir() || ::access(fileName(info.absoluteFilePath()).constData(), R_OK) != 0)
        throw BackupError(Reason::FileError, file,
                          QString::fromLocal8Bit(std::strerror(info.isDir() ? EISDIR : errno)));
}

// A new file with a unique hidden name beside target, in the same folder so that it can take
// target's place by a rename; removed on destruction unless it took that place.
class PartFile
{
  public:
    explicit PartFile(const QString& target) : m_target(QFileInfo(target).absoluteFilePath())
    {
        const QFileInfo info(m_target);
        QByteArray name = fileName(info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                                   QStringLiteral(".XXXXXX"));
        m_fd = ::mkstemp(name.data());
        if (m_fd < 0)
            throw osError(errno, info.absolutePath());
        m_path = name;
        // mkstemp makes the file its owner's only; the finished file gets the rights any new
        // file there would (in a shared data folder: the group's too).
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(m_fd, 0666 & ~mask);
    }
    ~PartFile()
    {
        closeFd();
        if (!m_path.isEmpty())
            ::unlink(m_path.constData());
    }
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;

    QString path() const { return QFile::decodeName(m_path); }
    qint64 size() const
    {
        struct stat st;
        return ::stat(m_path.constData(), &st) == 0 ? qint64(st.st_size) : 0;
    }

    // Leaves the name to the engine, which creates the file itself.
    void release()
    {
        closeFd();
        ::unlink(m_path.constData());
    }

    void write(const char* data, qint64 size)
    {
        while (size > 0) {
            const ssize_t n = ::write(m_fd, data, size_t(size));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                throw osError(errno, m_target);
            }
            data += n;
            size -= n;
        }
    }

    // Makes the file target: replacing an existing one when replace, else refusing it.
    void commit(bool replace)
    {
        // What the engine wrote through its own handle reaches the disk before the rename.
        if (m_fd < 0)
            m_fd = ::open(m_path.constData(), O_RDONLY | O_CLOEXEC);
        if (m_fd >= 0 && ::fsync(m_fd) != 0 && errno != EINVAL && errno != EROFS)
            throw osError(errno, m_target);
        if (m_fd >= 0 && ::close(std::exchange(m_fd, -1)) != 0)
            throw osError(errno, m_target);
        const QByteArray target = fileName(m_target);
        if (replace) {
            if (::rename(m_path.constData(), target.constData()) != 0)
                throw osError(errno, m_target);
        } else {
            // link() refuses an existing name, so a target made meanwhile is never replaced.
            if (::link(m_path.constData(), target.constData()) != 0)
                throw osError(errno, m_target);
            ::unlink(m_path.constData());
        }
        m_path.clear();
    }

  private:
    void closeFd()
    {
        if (m_fd >= 0)
            ::close(std::exchange(m_fd, -1));
    }

    QString m_target;
    QByteArray m_path;
    int m_fd = -1;
};

// An engine service left running in this process (after a cancel) must be stopped before the
// process ends, or the engine's exit code meets it half-way.
void shutDownEngineAtExit()
{
    static std::once_flag once;
    std::call_once(once, [] {
        std::atexit([] {
            const FbRef<IStatus> status(FbClient::master()->getStatus());
            CheckStatusWrapper st(status.get());
            FbClient::dispatcher()->shutdown(&st, 0, fb_shutrsn_app_stopped);
        });
    });
}

// One reply of the service manager.
struct Reply
{
    QByteArray data;
    bool hasLine = false;
    qint64 stdinWanted = 0;
    bool truncated = false;
    bool timedOut = false;
    bool notReady = false;

    // The service has ended: nothing more to give, nothing asked for, no wait cut short.
    bool finished() const
    {
        return data.isEmpty() && !truncated && !timedOut && !notReady && stdinWanted <= 0;
    }
};

unsigned twoBytes(const unsigned char* p)
{
    return unsigned(p[0]) | (unsigned(p[1]) << 8);
}

Reply parseReply(const QByteArray& buffer)
{
    Reply r;
    const auto* p = reinterpret_cast<const unsigned char*>(buffer.constData());
    const auto* end = p + buffer.size();
    while (p < end) {
        const unsigned char tag = *p++;
        switch (tag) {
        case isc_info_svc_line:
        case isc_info_svc_to_eof: {
            if (end - p < 2)
                return r;
            const unsigned len = twoBytes(p);
            p += 2;
            if (qint64(len) > end - p)
                return r;
            r.data.append(reinterpret_cast<const char*>(p), qsizetype(len));
            r.hasLine = tag == isc_info_svc_line;
            p += len;
            break;
        }
        case isc_info_svc_stdin:
            if (end - p < 4)
                return r;
            r.stdinWanted = qint64(quint32(twoBytes(p)) | (quint32(twoBytes(p + 2)) << 16));
            p += 4;
            break;
        case isc_info_truncated:
            r.truncated = true;
            break;
        case isc_info_svc_timeout:
            r.timedOut = true;
            break;
        case isc_info_data_not_ready:
            r.notReady = true;
            break;
        default: // isc_info_end, or an item this code does not ask for
            return r;
        }
    }
    return r;
}

// The database at location, attached, or nothing when it cannot be.
FbRef<IAttachment> attachQuietly(const QString& location, const QByteArray& user,
                                 const QByteArray& password, const QByteArray& role)
{
    const QByteArray name = location.toUtf8();
    try {
        return FbRef<IAttachment>(FbClient::call([&](ThrowStatusWrapper* st) {
            const FbRef<IXpbBuilder> dpb(
                FbClient::util()->getXpbBuilder(st, IXpbBuilder::DPB, nullptr, 0));
            dpb->insertTag(st, isc_dpb_utf8_filename);
            dpb->insertString(st, isc_dpb_user_name, user.constData());
            dpb->insertString(st, isc_dpb_password, password.constData());
            if (!role.isEmpty())
                dpb->insertString(st, isc_dpb_sql_role_name, role.constData());
            return FbClient::dispatcher()->attachDatabase(
                st, name.constData(), dpb->getBufferLength(st), dpb->getBuffer(st));
        }));
    } catch (const DbError&) {
        return {};
    }
}

void detachQuietly(FbRef<IAttachment>& att)
{
    if (!att)
        return;
    const FbRef<IStatus> status(FbClient::master()->getStatus());
    CheckStatusWrapper st(status.get());
    att.closeWith([&](IAttachment* a) { a->detach(&st); });
    if (st.getState() & IStatus::STATE_ERRORS)
        att.reset();
}

bool databaseExists(const QString& location, const QByteArray& user, const QByteArray& password,
                    const QByteArray& role)
{
    FbRef<IAttachment> att = attachQuietly(location, user, password, role);
    const bool exists = bool(att);
    detachQuietly(att);
    return exists;
}

// The size of a database on a server (its allocated pages), or 0 when it cannot be asked.
qint64 serverDatabaseBytes(const QString& location, const QByteArray& user,
                           const QByteArray& password, const QByteArray& role)
{
    FbRef<IAttachment> att = attachQuietly(location, user, password, role);
    if (!att)
        return 0;
    const unsigned char items[] = {isc_info_page_size, isc_info_allocation, isc_info_end};
    unsigned char buffer[64] = {};
    qint64 pageSize = 0;
    qint64 pages = 0;
    try {
        FbClient::call([&](ThrowStatusWrapper* st) {
            att->getInfo(st, sizeof items, items, sizeof buffer, buffer);
        });
        for (const unsigned char* p = buffer; p + 3 <= buffer + sizeof buffer;) {
            const unsigned char tag = *p++;
            const unsigned len = twoBytes(p);
            p += 2;
            if (tag == isc_info_end || p + len > buffer + sizeof buffer)
                break;
            qint64 value = 0;
            for (unsigned i = 0; i < len && i < 8; ++i)
                value |= qint64(p[i]) << (8 * i);
            if (tag == isc_info_page_size)
                pageSize = value;
            else if (tag == isc_info_allocation)
                pages = value;
            p += len;
        }
    } catch (const DbError&) {
        // Progress without a total.
    }
    detachQuietly(att);
    return pageSize * pages;
}

// What a failed restore on a server left there goes again.
void dropQuietly(const QString& location, const QByteArray& user, const QByteArray& password,
                 const QByteArray& role)
{
    FbRef<IAttachment> att = attachQuietly(location, user, password, role);
    if (!att)
        return;
    try {
        FbClient::call([&](ThrowStatusWrapper* st) {
            att.closeWith([&](IAttachment* a) { a->dropDatabase(st); });
        });
    } catch (const DbError&) {
        // Still in use: it stays, and the next restore to that name is refused.
        detachQuietly(att);
    }
}

} // namespace

struct BackupService::Location
{
    bool server = false;
    QString name;       // as given, for messages
    QByteArray service; // the service manager to attach to
    QByteArray path;    // the database as that manager names it

    static Location of(const QString& location)
    {
        Location l;
        l.name = location;
        if (onServer(location)) {
            const qsizetype colon = location.indexOf(QLatin1Char(':'));
            l.server = true;
            l.service = (location.left(colon) + QStringLiteral(":service_mgr")).toUtf8();
            l.path = location.mid(colon + 1).toUtf8();
        } else {
            l.service = "service_mgr";
            l.path = QFileInfo(location).absoluteFilePath().toUtf8();
        }
        return l;
    }
};

// One attachment to a service manager running one action.
class BackupService::Session
{
  public:
    Session(const QByteArray& service, const QByteArray& user, const QByteArray& password,
            const QByteArray& role)
    {
        m_inProcess = !service.contains(':');
        m_service.reset(FbClient::call([&](ThrowStatusWrapper* st) {
            const FbRef<IXpbBuilder> spb(
                FbClient::util()->getXpbBuilder(st, IXpbBuilder::SPB_ATTACH, nullptr, 0));
            spb->insertString(st, isc_spb_user_name, user.constData());
            spb->insertString(st, isc_spb_password, password.constData());
            if (!role.isEmpty())
                spb->insertString(st, isc_spb_sql_role_name, role.constData());
            // File names travel as UTF-8, whatever the engine's system character set.
            spb->insertTag(st, isc_spb_utf8_filename);
            return FbClient::dispatcher()->attachServiceManager(
                st, service.constData(), spb->getBufferLength(st), spb->getBuffer(st));
        }));
    }
    ~Session()
    {
        if (!m_service || m_failed)
            return;
        // An in-process action left running (cancelled) must be stopped by the engine's
        // shutdown before the process ends, or the process crashes on its way out.
        if (m_inProcess && m_running)
            shutDownEngineAtExit();
        const FbRef<IStatus> status(FbClient::master()->getStatus());
        CheckStatusWrapper st(status.get());
        m_service.closeWith([&](IService* s) { s->detach(&st); });
        if (st.getState() & IStatus::STATE_ERRORS)
            m_service.reset();
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    template <typename Fill> void start(Fill&& fill)
    {
        FbClient::call([&](ThrowStatusWrapper* st) {
            const FbRef<IXpbBuilder> spb(
                FbClient::util()->getXpbBuilder(st, IXpbBuilder::SPB_START, nullptr, 0));
            fill(st, spb.get());
            m_failed = true;
            m_service->start(st, spb->getBufferLength(st), spb->getBuffer(st));
            m_failed = false;
        });
        m_running = true;
    }

    Reply query(const QByteArray& send, const QByteArray& receive)
    {
        QByteArray buffer(kReplyBuffer, '\0');
        // Marked before the call and cleared after it, so a failure leaves it set.
        m_failed = true;
        FbClient::call([&](ThrowStatusWrapper* st) {
            m_service->query(
                st, unsigned(send.size()), reinterpret_cast<const unsigned char*>(send.constData()),
                unsigned(receive.size()),
                reinterpret_cast<const unsigned char*>(receive.constData()),
                unsigned(buffer.size()), reinterpret_cast<unsigned char*>(buffer.data()));
        });
        m_failed = false;
        Reply r = parseReply(buffer);
        if (r.finished())
            m_running = false;
        return r;
    }

  private:
    FbRef<IService> m_service;
    bool m_inProcess = false;
    bool m_running = false;
    bool m_failed = false;
};

BackupService::BackupService(const QStringList& connectionParams)
{
    for (const QString& line : connectionParams) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString name = line.left(eq).trimmed().toLower();
        const QByteArray value = line.mid(eq + 1).toUtf8();
        if (name == QLatin1String("user_name") || name == QLatin1String("user"))
            m_user = value;
        else if (name == QLatin1String("password"))
            m_password = value;
        else if (name == QLatin1String("sql_role_name") || name == QLatin1String("role"))
            m_role = value;
    }
}

bool BackupService::onServer(const QString& location)
{
    // The same rule as the connection's: a bare path is a file here.
    static const QRegularExpression remote(QStringLiteral("^[^/\\\\:]{2,}(/[^/\\\\:]+)?:"));
    return remote.match(location).hasMatch();
}

void BackupService::checkCancel() const
{
    if (m_cancel && m_cancel->load())
        throw BackupError(Reason::Cancelled, QString(), QStringLiteral("cancelled"));
}

void BackupService::report(qint64 done, qint64 total, const QString& line, bool final) const
{
    if (!m_progress)
        return;
    static thread_local QElapsedTimer last;
    if (!final && line.isEmpty() && last.isValid() && last.elapsed() < kReportIntervalMs)
        return;
    last.start();
    m_progress(BackupProgress{done, total, line});
}

void BackupService::backup(const QString& database, const QString& file) const
{
    const Location db = Location::of(database);
    if (!db.server && !QFileInfo::exists(database))
        throw BackupError(Reason::SourceMissing, database,
                          QString::fromLocal8Bit(std::strerror(ENOENT)));
    checkFolder(file);
    if (db.server)
        backupFromServer(db, file);
    else
        backupHere(db, file);
}

void BackupService::backupHere(const Location& db, const QString& file) const
{
    PartFile part(file);
    const qint64 total = QFileInfo(db.name).size();
    const QByteArray partName = part.path().toUtf8();
    try {
        Session session(db.service, m_user, m_password, m_role);
        session.start([&](ThrowStatusWrapper* st, IXpbBuilder* spb) {
            spb->insertTag(st, isc_action_svc_backup);
            spb->insertString(st, isc_spb_dbname, db.path.constData());
            spb->insertString(st, isc_spb_bkp_file, partName.constData());
            spb->insertInt(st, isc_spb_verbint, kVerboseInterval);
        });
        const QByteArray send(reinterpret_cast<const char*>(kQueryTimeout), sizeof kQueryTimeout);
        const QByteArray receive(1, char(isc_info_svc_line));
        for (;;) {
            // The engine opens the part file by its name some moments after it starts: a
            // cancel before that would remove the name and leave the engine to make the file
            // anew. Once the engine has written to it, removing the name is for good.
            if (part.size() > 0)
                checkCancel();
            const Reply r = session.query(send, receive);
            if (r.finished())
                break;
            report(part.size(), total, QString::fromUtf8(r.data).trimmed());
        }
    } catch (const BackupError&) {
        throw;
    } catch (const DbError& e) {
        throw engineError(e, file);
    }
    report(part.size(), part.size(), QString(), true);
    part.commit(true);
}

void BackupService::backupFromServer(const Location& db, const QString& file) const
{
    PartFile part(file);
    const qint64 total = serverDatabaseBytes(db.name, m_user, m_password, m_role);
    qint64 done = 0;
    try {
        Session session(db.service, m_user, m_password, m_role);
        session.start([&](ThrowStatusWrapper* st, IXpbBuilder* spb) {
            spb->insertTag(st, isc_action_svc_backup);
            spb->insertString(st, isc_spb_dbname, db.path.constData());
            // The backup comes back over the connection and is written here.
            spb->insertString(st, isc_spb_bkp_file, "stdout");
        });
        const QByteArray send(reinterpret_cast<const char*>(kQueryTimeout), sizeof kQueryTimeout);
        const QByteArray receive(1, char(isc_info_svc_to_eof));
        for (;;) {
            checkCancel();
            const Reply r = session.query(send, receive);
            if (r.finished())
                break;
            part.write(r.data.constData(), r.data.size());
            done += r.data.size();
            report(done, total, QString());
        }
    } catch (const BackupError&) {
        throw;
    } catch (const DbError& e) {
        throw engineError(e, file);
    }
    report(done, done, QString(), true);
    part.commit(true);
}

void BackupService::restore(const QString& file, const QString& newDatabase) const
{
    checkReadable(file);
    const Location target = Location::of(newDatabase);
    if (target.server) {
        restoreToServer(file, target);
        return;
    }
    if (QFileInfo::exists(newDatabase) || QFileInfo(newDatabase).isSymLink())
        throw BackupError(Reason::TargetExists, newDatabase,
                          QString::fromLocal8Bit(std::strerror(EEXIST)));
    checkFolder(newDatabase);
    restoreHere(file, newDatabase);
}

void BackupService::restoreHere(const QString& file, const QString& target) const
{
    PartFile part(target);
    // The engine makes the database itself and refuses a name that exists.
    part.release();
    const Location at = Location::of(part.path());
    try {
        Session session(at.service, m_user, m_password, m_role);
        sendBackup(session, file, at);
    } catch (const BackupError&) {
        throw;
    } catch (const DbError& e) {
        throw engineError(e, target);
    }
    part.commit(false);
}

void BackupService::restoreToServer(const QString& file, const Location& target) const
{
    // Checked here for a message of our own; the engine refuses an existing target as well.
    if (databaseExists(target.name, m_user, m_password, m_role))
        throw BackupError(Reason::TargetExists, target.name, QStringLiteral("exists"));
    try {
        Session session(target.service, m_user, m_password, m_role);
        sendBackup(session, file, target);
    } catch (const BackupError& e) {
        if (e.reason() != Reason::TargetExists)
            dropQuietly(target.name, m_user, m_password, m_role);
        throw;
    } catch (const DbError& e) {
        BackupError error = engineError(e, target.name);
        if (error.reason() != Reason::TargetExists)
            dropQuietly(target.name, m_user, m_password, m_role);
        throw error;
    }
}

void BackupService::sendBackup(Session& session, const QString& file, const Location& target) const
{
    // The backup goes to the engine as it asks for it, also in-process: a file it read itself
    // would, when cut short, make it ask on the terminal for the next volume.
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        throw BackupError(Reason::FileError, file, in.errorString());
    const qint64 total = in.size();
    qint64 sent = 0;
    session.start([&](ThrowStatusWrapper* st, IXpbBuilder* spb) {
        spb->insertTag(st, isc_action_svc_restore);
        spb->insertString(st, isc_spb_bkp_file, "stdin");
        spb->insertString(st, isc_spb_dbname, target.path.constData());
        spb->insertInt(st, isc_spb_options, isc_spb_res_create);
        spb->insertInt(st, isc_spb_verbint, kVerboseInterval);
    });
    const QByteArray receive = QByteArray(1, char(isc_info_svc_stdin)) + char(isc_info_svc_line);
    QByteArray chunk;
    bool chunkReady = false;
    for (;;) {
        checkCancel();
        // A timeout item beside the data makes the engine lose the data.
        QByteArray send;
        if (!chunkReady)
            send = QByteArray(reinterpret_cast<const char*>(kQueryTimeout), sizeof kQueryTimeout);
        else {
            // An empty item tells the engine the file has ended.
            send.append(char(isc_info_svc_line));
            send.append(char(chunk.size() & 0xff));
            send.append(char((chunk.size() >> 8) & 0xff));
            send.append(chunk);
            sent += chunk.size();
            chunkReady = false;
        }
        const Reply r = session.query(send, receive);
        if (r.stdinWanted > 0) {
            chunk = in.read(std::min(r.stdinWanted, kMaxSendChunk));
            if (in.error() != QFileDevice::NoError)
                throw BackupError(Reason::FileError, file, in.errorString());
            chunkReady = true;
        } else if (r.finished()) {
            break;
        }
        report(sent, total, QString::fromUtf8(r.data).trimmed());
    }
    report(sent, total, QString(), true);
}

void BackupService::verify(const QString& file) const
{
    checkReadable(file);
    QTemporaryDir dir(QDir(QDir::tempPath()).filePath(QStringLiteral("selvora-verify-XXXXXX")));
    if (!dir.isValid())
        throw BackupError(Reason::FileError, QDir::tempPath(), dir.errorString());
    restoreHere(file, dir.filePath(QStringLiteral("verify.fdb")));
}
