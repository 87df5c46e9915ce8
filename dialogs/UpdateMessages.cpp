/*
 * Turns update stages, byte counts and outcomes into the Russian texts the update window and its
 * message boxes show. Failure texts share a first line, and a cancel yields an empty text.
 */
#include "dialogs/UpdateMessages.h"

#include <QLocale>

namespace UpdateMessages {

QString caption()
{
    return QStringLiteral("Обновление программы");
}

QString stage(UpdateStage stage)
{
    switch (stage) {
    case UpdateStage::CheckingVersion:
        return QStringLiteral("Проверка версии…");
    case UpdateStage::Downloading:
        return QStringLiteral("Загрузка обновления…");
    case UpdateStage::Installing:
        return QStringLiteral("Установка…");
    }
    // A value outside the three listed stages gives an empty text.
    return {};
}

namespace {

QString megabytes(qint64 size)
{
    // Russian writing whatever the system's locale: a decimal comma.
    static const QLocale russian(QLocale::Russian, QLocale::Russia);
    // Sizes are shown in mebibytes with one decimal: 1572864 bytes is 1572864 / 1048576 = 1.5,
    // written "1,5 МБ".
    return russian.toString(double(size) / (1024 * 1024), 'f', 1) + QStringLiteral(" МБ");
}

} // namespace

QString bytes(qint64 received, qint64 total)
{
    if (total < 0)
        return megabytes(received);
    // For received 1048576 and total 3670016 this gives "1,0 МБ из 3,5 МБ".
    return QStringLiteral("%1 из %2").arg(megabytes(received), megabytes(total));
}

QString outcome(const UpdateOutcome& outcome)
{
    // The newline puts the reason on its own line under the common first sentence.
    const QString failed = QStringLiteral("Не удалось обновить программу.\n");
    switch (outcome.result) {
    case UpdateResult::Installed:
        return QStringLiteral("Установлена версия %1, программа будет перезапущена.")
            .arg(outcome.version);
    case UpdateResult::UpToDate:
        return QStringLiteral("У вас последняя версия.");
    case UpdateResult::NoConnection:
        return failed + QStringLiteral("Нет связи с сервером обновлений %1. Проверьте "
                                       "подключение к сети.")
                            .arg(outcome.server);
    case UpdateResult::NoAnswer:
        return failed + QStringLiteral("Сервер обновлений %1 не отвечает. Попробуйте позже.")
                            .arg(outcome.server);
    case UpdateResult::ConnectionLost:
        return failed + QStringLiteral("Связь с сервером обновлений %1 прервалась. Попробуйте "
                                       "позже.")
                            .arg(outcome.server);
    case UpdateResult::NoBuild:
        return failed + QStringLiteral("Сервер обновлений %1 не прислал сборку программы.")
                            .arg(outcome.server);
    case UpdateResult::BadSignature:
        return failed + QStringLiteral("Загруженная сборка не прошла проверку подписи и не "
                                       "установлена.");
    case UpdateResult::NoRights:
        return failed + QStringLiteral("Нет прав на запись в папку программы. Обновление "
                                       "должен установить администратор.");
    case UpdateResult::TooLarge:
        return failed + QStringLiteral("Обновление больше допустимого размера.");
    case UpdateResult::Cancelled:
        return {};
    case UpdateResult::Failed:
        // Failed, and any value not listed above, falls through to the generic failure text below.
        break;
    }
    return failed + QStringLiteral("Программа осталась прежней.");
}

} // namespace UpdateMessages
