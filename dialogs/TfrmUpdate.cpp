/*
 * Modal progress window for a program update that runs on a worker thread. exec starts a QThread
 * that calls the updater with m_cancel and a progress callback. The callback throttles reports and
 * queues them to showProgress on the window's thread. The thread's finished signal queues finish,
 * which closes the dialog by the outcome. run wraps all this and then shows a message when
 * UpdateMessages has text for the outcome. While the worker runs, Cancel only sets m_cancel; the
 * dialog closes once the worker returns.
 */
#include "dialogs/TfrmUpdate.h"

#include "dialogs/UpdateMessages.h"
#include "platform/widgets/MessageBoxes.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

namespace {

// The bar runs to this many steps while the download's size is known.
constexpr int kSteps = 1000;
// The worker tells the window at most this often; a fast download would flood it otherwise.
constexpr qint64 kReportIntervalMs = 100;

} // namespace

UpdateOutcome TfrmUpdate::run(QWidget* parent, const ProgramUpdater& updater)
{
    TfrmUpdate dialog(updater, parent);
    dialog.exec();
    const UpdateOutcome outcome = dialog.outcome();
    const QString text = UpdateMessages::outcome(outcome);
    // An empty text means the outcome needs no message box.
    if (text.isEmpty())
        return outcome;
    // Installed and UpToDate are shown as information and any other result as a warning.
    const bool fine =
        outcome.result == UpdateResult::Installed || outcome.result == UpdateResult::UpToDate;
    MessageBoxes::ask(parent, {UpdateMessages::caption(), text,
                               fine ? QMessageBox::Information : QMessageBox::Warning,
                               QMessageBox::Ok, QMessageBox::Ok, outcome.detail});
    return outcome;
}

TfrmUpdate::TfrmUpdate(const ProgramUpdater& updater, QWidget* parent)
    : QDialog(parent), m_updater(updater)
{
    setObjectName(QStringLiteral("frmUpdate"));
    setWindowTitle(UpdateMessages::caption());
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    lblUpdateState = new QLabel(UpdateMessages::stage(UpdateStage::CheckingVersion), this);
    lblUpdateState->setObjectName(QStringLiteral("lblUpdateState"));
    layout->addWidget(lblUpdateState);
    pbUpdate = new QProgressBar(this);
    pbUpdate->setObjectName(QStringLiteral("pbUpdate"));
    // A 0..0 range shows a busy indicator until a size is known.
    pbUpdate->setRange(0, 0);
    layout->addWidget(pbUpdate);
    lblUpdateBytes = new QLabel(this);
    lblUpdateBytes->setObjectName(QStringLiteral("lblUpdateBytes"));
    layout->addWidget(lblUpdateBytes);
    btnUpdateCancel = new QPushButton(QStringLiteral("Отмена"), this);
    btnUpdateCancel->setObjectName(QStringLiteral("btnUpdateCancel"));
    layout->addWidget(btnUpdateCancel, 0, Qt::AlignRight);
    connect(btnUpdateCancel, &QPushButton::clicked, this, &TfrmUpdate::reject);
    setMinimumWidth(380);
}

TfrmUpdate::~TfrmUpdate()
{
    // Requests cancellation and waits, so the thread's lambda, which captures this, does not
    // outlive the dialog.
    if (m_worker) {
        m_cancel = true;
        m_worker->wait();
    }
}

int TfrmUpdate::exec()
{
    m_worker = QThread::create([this] {
        QElapsedTimer sinceReport;
        UpdateStage lastStage = UpdateStage::CheckingVersion;
        auto progress = [&](UpdateStage stage, qint64 received, qint64 total) {
            // A report is complete when the size is known and all bytes have arrived. A total of
            // -1 never completes.
            const bool complete = total >= 0 && received == total;
            // A report is dropped only when it has the same stage, is not complete and comes
            // within 100 ms of the last one. The first report, stage changes and the final byte
            // count always pass.
            if (sinceReport.isValid() && stage == lastStage && !complete &&
                sinceReport.elapsed() < kReportIntervalMs)
                return;
            sinceReport.start();
            lastStage = stage;
            // The queued call runs showProgress on the dialog's thread, with the values copied
            // into the lambda.
            QMetaObject::invokeMethod(
                this, [this, stage, received, total] { showProgress(stage, received, total); },
                Qt::QueuedConnection);
        };
        // Only values cross over: the updater touches neither widgets nor the database.
        m_outcome = m_updater.run(&m_cancel, progress);
    });
    // Parenting deletes the thread object with the dialog, after the destructor's wait.
    m_worker->setParent(this);
    // Queued so that finish runs on the dialog's thread after the worker ends.
    connect(m_worker, &QThread::finished, this, &TfrmUpdate::finish, Qt::QueuedConnection);
    m_worker->start();
    return QDialog::exec();
}

void TfrmUpdate::showProgress(UpdateStage stage, qint64 received, qint64 total)
{
    // Once cancellation is requested, late reports cannot overwrite the "Отмена…" text.
    if (m_cancel)
        return;
    lblUpdateState->setText(UpdateMessages::stage(stage));
    // Before the answer's headers nothing is known yet: no "0,0 МБ".
    if (stage == UpdateStage::Downloading && (received > 0 || total >= 0)) {
        lblUpdateBytes->setText(UpdateMessages::bytes(received, total));
        if (total > 0) {
            pbUpdate->setRange(0, kSteps);
            // For example, 3 000 000 of 12 000 000 bytes gives 3 000 000 × 1000 / 12 000 000 =
            // 250. The min caps anything past the total.
            pbUpdate->setValue(int(std::min<qint64>(received * kSteps / total, kSteps)));
        } else {
            // A total of 0 or unknown leaves the bar busy.
            pbUpdate->setRange(0, 0);
        }
    } else {
        lblUpdateBytes->clear();
        pbUpdate->setRange(0, 0);
    }
    emit progressed();
}

void TfrmUpdate::finish()
{
    // Waiting makes sure the worker's run has returned before m_outcome is read.
    m_worker->wait();
    QDialog::done(m_outcome.installed() ? Accepted : Rejected);
}

void TfrmUpdate::reject()
{
    // While the worker runs, Cancel and Escape only request a stop. The button is disabled so the
    // request is made once.
    if (m_worker && !m_worker->isFinished()) {
        m_cancel = true;
        btnUpdateCancel->setEnabled(false);
        lblUpdateState->setText(QStringLiteral("Отмена…"));
        lblUpdateBytes->clear();
        return;
    }
    QDialog::reject();
}
