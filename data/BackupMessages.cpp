/*
 * Builds the user's texts for backups, restores and backup checks. For a failure, failure() joins
 * a headline for the operation with a cause chosen by the BackupError's reason, then adds the
 * error's own message as a detail; a cancellation gets a short text of its own. The success texts
 * show the path with the platform's separators.
 */
#include "data/BackupMessages.h"

#include "platform/core/BackupError.h"

#include <QDir>

namespace BackupMessages {

namespace {

// Converts the path to the platform's own separators, so on Windows the user sees backslashes.
QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

QString headline(Operation operation)
{
    switch (operation) {
    case Operation::Backup:
        return QStringLiteral("Не удалось сделать резервную копию.");
    case Operation::Restore:
        return QStringLiteral("Не удалось восстановить базу данных из резервной копии.");
    case Operation::Verify:
        return QStringLiteral("Резервная копия не прошла проверку.");
    }
    return QString();
}

// Engine failures read differently for a backup than for a restore or a check; a cancellation
// gives an empty cause because failure() handles it first.
QString cause(Operation operation, const BackupError& e)
{
    using Reason = BackupError::Reason;
    const QString path = native(e.path());
    switch (e.reason()) {
    case Reason::NoSpace:
        return QStringLiteral("На диске не хватает места. Освободите место или выберите другой "
                              "диск (%1).")
            .arg(path);
    case Reason::NoRights:
        return QStringLiteral("Нет прав на запись в «%1». Выберите другую папку или попросите "
                              "администратора дать права на неё.")
            .arg(path);
    case Reason::FolderMissing:
        return QStringLiteral("Папки «%1» нет. Выберите существующую папку.").arg(path);
    case Reason::TargetExists:
        return QStringLiteral("База данных «%1» уже существует. Восстановление делается только в "
                              "новый файл: укажите другое имя.")
            .arg(path);
    case Reason::SourceMissing:
        return QStringLiteral("Файл «%1» не найден.").arg(path);
    case Reason::FileError:
        return QStringLiteral("Ошибка чтения или записи файла «%1».").arg(path);
    case Reason::Engine:
        if (operation == Operation::Backup)
            return QStringLiteral("Сервер базы данных отказал в резервном копировании.");
        return QStringLiteral("Резервная копия повреждена или неполна, либо сервер базы данных "
                              "отказал в восстановлении.");
    case Reason::Cancelled:
        break;
    }
    return QString();
}

} // namespace

// Only Backup has its own cancellation text, so a cancelled check also reads as a cancelled
// restore.
QString failure(Operation operation, const BackupError& error)
{
    if (error.reason() == BackupError::Reason::Cancelled)
        return operation == Operation::Backup ? QStringLiteral("Резервное копирование отменено.")
                                              : QStringLiteral("Восстановление отменено.");
    // The text is the headline, then the cause on the next line, then the details after a blank
    // line when the error carries a message.
    QString text = headline(operation) + QLatin1Char('\n') + cause(operation, error);
    if (!error.message().isEmpty())
        text += QStringLiteral("\n\nПодробности: ") + error.message();
    return text;
}

QString backupDone(const QString& file)
{
    return QStringLiteral("Резервная копия сохранена в файл\n%1").arg(native(file));
}

QString restoreDone(const QString& database)
{
    return QStringLiteral("База данных восстановлена в\n%1").arg(native(database));
}

QString verifyDone(const QString& file)
{
    return QStringLiteral("Резервная копия «%1» в порядке: она восстанавливается полностью.")
        .arg(native(file));
}

} // namespace BackupMessages
