/*
 * Runs a database backup on a worker thread inside a modal progress window and reports the
 * outcome. run asks for the target file, runs the window and then shows one message according to
 * the result. exec starts the worker, whose progress callbacks are queued onto the window's
 * thread. When the worker ends, finish closes the window with the result the worker stored.
 * Cancelling only raises an atomic flag handed to the backup service, so the window stays up until
 * the worker has stopped.
 */
#include "dialogs/TfrmBackup.h"

#include "data/BackupMessages.h"
#include "platform/core/BackupService.h"
#include "platform/widgets/MessageBoxes.h"

#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

namespace {

const QString kCaption = QStringLiteral("Резервная копия");
// The bar runs to this many steps; it reaches the end only when the backup is complete.
constexpr int kSteps = 1000;

TfrmBackup::FileChooser& chooser()
{
    static TfrmBackup::FileChooser c;
    return c;
}

QString askFile(QWidget* parent, const QString& suggested)
{
    // A chooser set by tests takes precedence over the file dialog.
    if (chooser())
        return chooser()(parent, suggested);
    return QFileDialog::getSaveFileName(parent, QStringLiteral("Сохранить резервную копию"),
                                        suggested,
                                        QStringLiteral("Резервные копии (*.fbk);;Все файлы (*)"));
}

// The size of the newest backup in file's folder: the best guess of the new one's size, which
// is well below the database's.
qint64 previousBackupSize(const QString& file)
{
    // QDir::Time sorts newest first, so the first match is the most recent backup; with none the
    // result is 0.
    const QFileInfoList found = QFileInfo(file).absoluteDir().entryInfoList(
        {QStringLiteral("*.fbk")}, QDir::Files, QDir::Time);
    return found.isEmpty() ? 0 : found.first().size();
}

} // namespace

void TfrmBackup::setFileChooser(FileChooser c)
{
    chooser() = std::move(c);
}

bool TfrmBackup::run(QWidget* parent, const QString& databaseLocation,
                     const QStringList& connectionParams, const QString& suggestedFile)
{
    if (!suggestedFile.isEmpty())
        QDir().mkpath(QFileInfo(suggestedFile).absolutePath());
    QString file = askFile(parent, suggestedFile);
    if (file.isEmpty())
        return false;
    // A name without an extension gets .fbk; a name with any extension keeps it.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".fbk");
    TfrmBackup dialog(databaseLocation, connectionParams, file, parent);
    dialog.exec();
    // A cancellation is reported as information, not as an error.
    if (dialog.succeeded())
        MessageBoxes::information(parent, kCaption, BackupMessages::backupDone(file));
    else if (dialog.cancelled())
        MessageBoxes::information(parent, kCaption, dialog.errorText());
    else
        MessageBoxes::error(parent, dialog.errorText());
    return dialog.succeeded();
}

TfrmBackup::TfrmBackup(const QString& databaseLocation, const QStringList& connectionParams,
                       const QString& file, QWidget* parent)
    : QDialog(parent), m_database(databaseLocation), m_params(connectionParams), m_file(file)
{
    setObjectName(QStringLiteral("frmBackup"));
    setWindowTitle(kCaption);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    lblBackupFile = new QLabel(
        QStringLiteral("Резервная копия в файл\n%1").arg(QDir::toNativeSeparators(file)), this);
    lblBackupFile->setObjectName(QStringLiteral("lblBackupFile"));
    lblBackupFile->setWordWrap(true);
    layout->addWidget(lblBackupFile);
    pbBackup = new QProgressBar(this);
    pbBackup->setObjectName(QStringLiteral("pbBackup"));
    pbBackup->setRange(0, kSteps);
    pbBackup->setValue(0);
    layout->addWidget(pbBackup);
    lblBackupState = new QLabel(QStringLiteral("Подготовка..."), this);
    lblBackupState->setObjectName(QStringLiteral("lblBackupState"));
    layout->addWidget(lblBackupState);
    btnBackupCancel = new QPushButton(QStringLiteral("Отмена"), this);
    btnBackupCancel->setObjectName(QStringLiteral("btnBackupCancel"));
    layout->addWidget(btnBackupCancel, 0, Qt::AlignRight);
    connect(btnBackupCancel, &QPushButton::clicked, this, &TfrmBackup::reject);
    setMinimumWidth(420);
    // With 0 here, showProgress uses the totals the service reports instead.
    m_expected = previousBackupSize(file);
}

TfrmBackup::~TfrmBackup()
{
    if (m_worker) {
        // The worker's code uses this window's members, so it must stop before they go; the
        // destructor body runs before the QThread child is deleted.
        m_cancel = true;
        m_worker->wait();
    }
}

int TfrmBackup::exec()
{
    m_worker = QThread::create([this] {
        BackupService service(m_params);
        service.setCancelFlag(&m_cancel);
        // The handler runs on the worker thread; invokeMethod with this as context queues the call
        // to the window's thread, with the lambda holding its own copy of the progress.
        service.setProgressHandler([this](const BackupProgress& p) {
            QMetaObject::invokeMethod(
                this, [this, p] { showProgress(p.done, p.total, p.line); }, Qt::QueuedConnection);
        });
        try {
            service.backup(m_database, m_file);
            m_succeeded = true;
        } catch (const BackupError& e) {
            // The results are written on the worker and read only after it has finished.
            m_cancelled = e.reason() == BackupError::Reason::Cancelled;
            m_errorText = BackupMessages::failure(BackupMessages::Operation::Backup, e);
        } catch (const DbError& e) {
            m_errorText = e.message();
        }
    });
    // The window owns the thread object, and the destructor waits for the thread before it is
    // deleted.
    m_worker->setParent(this);
    // Queued, so finish runs in the window's event loop on its own thread.
    connect(m_worker, &QThread::finished, this, &TfrmBackup::finish, Qt::QueuedConnection);
    m_worker->start();
    return QDialog::exec();
}

void TfrmBackup::showProgress(qint64 done, qint64 total, const QString& line)
{
    if (m_expected > 0)
        total = m_expected;
    if (total > 0) {
        // With 500 MB expected and 250 MB done, the bar shows 500 of 1000. Passing the guess stops
        // the bar at 999, which leaves the full bar to finish.
        const qint64 step = done * kSteps / total;
        pbBackup->setValue(int(std::min<qint64>(step, kSteps - 1)));
    } else if (pbBackup->maximum() != 0) {
        // With no total at all, the bar switches once to its busy animation.
        pbBackup->setRange(0, 0);
    }
    // Megabytes with one decimal: 3,670,016 bytes show as 3.5.
    lblBackupState->setText(
        QStringLiteral("Записано %1 МБ").arg(double(done) / (1024 * 1024), 0, 'f', 1));
    Q_UNUSED(line);
    emit progressed();
}

void TfrmBackup::finish()
{
    // Waiting makes sure the thread has ended before its results are read.
    m_worker->wait();
    if (m_succeeded) {
        // This restores a range the busy mode may have cleared, then fills the bar.
        pbBackup->setRange(0, kSteps);
        pbBackup->setValue(kSteps);
    }
    // The base done is called directly, so the overridden reject with its running check plays no
    // part.
    QDialog::done(m_succeeded ? Accepted : Rejected);
}

void TfrmBackup::reject()
{
    // While the worker runs, Cancel only asks the service to stop, and finish closes the window
    // once the worker ends.
    if (m_worker && !m_worker->isFinished()) {
        m_cancel = true;
        btnBackupCancel->setEnabled(false);
        lblBackupState->setText(QStringLiteral("Отмена..."));
        return;
    }
    QDialog::reject();
}
