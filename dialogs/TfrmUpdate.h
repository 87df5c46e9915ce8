#pragma once

#include "update/ProgramUpdater.h"

#include <QDialog>

#include <atomic>

class QLabel;
class QProgressBar;
class QPushButton;
class QThread;

// The window of "Обновление программы": runs the update on a worker thread while it says what
// is happening; Отмена stops it and leaves the program as it was.
class TfrmUpdate : public QDialog
{
    Q_OBJECT
  public:
    // The whole command: runs the update in this window and tells the outcome in a message box
    // (a cancel is told nothing).
    static UpdateOutcome run(QWidget* parent, const ProgramUpdater& updater);

    explicit TfrmUpdate(const ProgramUpdater& updater, QWidget* parent = nullptr);
    ~TfrmUpdate() override;

    // Starts the update and shows the window until it has ended.
    int exec() override;
    UpdateOutcome outcome() const { return m_outcome; }

    QLabel* lblUpdateState;
    QLabel* lblUpdateBytes;
    QProgressBar* pbUpdate;
    QPushButton* btnUpdateCancel;

  signals:
    // After the window has shown a new stage or byte count.
    void progressed();

  protected:
    // Отмена, Escape and closing the window ask the update to stop; the window closes once it
    // has.
    void reject() override;

  private:
    void showProgress(UpdateStage stage, qint64 received, qint64 total);
    void finish();

    ProgramUpdater m_updater;
    std::atomic_bool m_cancel = false;
    QThread* m_worker = nullptr;
    UpdateOutcome m_outcome;
};
