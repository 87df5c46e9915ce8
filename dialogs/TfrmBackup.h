#pragma once

#include <QDialog>
#include <QStringList>

#include <atomic>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QThread;

// The window of "Резервная копия": makes a backup of the database on a worker thread while it
// shows how far it has got; Cancel stops it and leaves no file behind.
class TfrmBackup : public QDialog
{
    Q_OBJECT
  public:
    // Picks the file to save to, suggested being the default; empty when the user gives up.
    using FileChooser = std::function<QString(QWidget* parent, const QString& suggested)>;

    // The whole command: asks where to save (suggestedFile first; its folder is made when
    // missing), makes the backup in this window and tells the result in a message box.
    // connectionParams: the connection lines of the program (user and password are used).
    // True when a backup was made.
    static bool run(QWidget* parent, const QString& databaseLocation,
                    const QStringList& connectionParams, const QString& suggestedFile);
    // Replaces the save dialog (tests); an empty function brings it back.
    static void setFileChooser(FileChooser chooser);

    TfrmBackup(const QString& databaseLocation, const QStringList& connectionParams,
               const QString& file, QWidget* parent = nullptr);
    ~TfrmBackup() override;

    // Starts the backup and shows the window until it has ended.
    int exec() override;
    bool succeeded() const { return m_succeeded; }
    bool cancelled() const { return m_cancelled; }
    // The user's text of a failure.
    QString errorText() const { return m_errorText; }

    QLabel* lblBackupFile;
    QLabel* lblBackupState;
    QProgressBar* pbBackup;
    QPushButton* btnBackupCancel;

  signals:
    void progressed();

  protected:
    // Cancel, Escape and closing the window ask the backup to stop; the window closes once it
    // has.
    void reject() override;

  private:
    void showProgress(qint64 done, qint64 total, const QString& line);
    void finish();

    QString m_database;
    QStringList m_params;
    QString m_file;
    // What the bar runs up to when a backup lies in the folder already; else the database size.
    qint64 m_expected = 0;
    std::atomic_bool m_cancel = false;
    QThread* m_worker = nullptr;
    bool m_succeeded = false;
    bool m_cancelled = false;
    QString m_errorText;
};
