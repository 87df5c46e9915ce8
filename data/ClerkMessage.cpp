/*
 * Turns a DbError into a message a clerk can act on, keeping the engine's text as the detail.
 * explain() checks the error codes in a fixed order, and the first match wins. Small helpers pull
 * a constraint name, a length limit, a host or a file out of the engine text with regular
 * expressions. The second overload sharpens the foreign-key text with the student's number of
 * payments.
 */
#include "data/ClerkMessage.h"

#include "data/Plural.h"

#include "platform/core/DbError.h"
#include "platform/core/FbClient.h"

#include <QRegularExpression>
#include <ibase.h>

namespace {

// Returns the first capture group of the first match, or an empty string; the expression is
// compiled anew on each call.
QString captured(const QString& text, const char* pattern)
{
    const QRegularExpressionMatch m = QRegularExpression(QLatin1String(pattern)).match(text);
    return m.hasMatch() ? m.captured(1) : QString();
}

// Compares the constraint name exactly, so any other foreign key gets the general text.
bool isStudentWithPayments(const QString& engine)
{
    return captured(engine, R"re(FOREIGN KEY constraint "([^"]+)")re") ==
           QLatin1String("FK_TBL_PAYS_STUDENT");
}

QString foreignKey(const QString& engine)
{
    if (isStudentWithPayments(engine))
        return QStringLiteral("Студента нельзя удалить: у него есть оплаты. Сначала удалите его "
                              "оплаты на странице «Оплаты» панели данных.");
    return QStringLiteral("Запись нельзя удалить или изменить: на неё ссылаются другие записи.");
}

// For engine text with "expected length 50", the message says at most 50 characters; without a
// number it stays general.
QString textTooLong(const QString& engine)
{
    const QString limit = captured(engine, R"(expected length (\d+))");
    if (limit.isEmpty())
        return QStringLiteral("Текст длиннее, чем помещается в поле базы данных. Сократите его и "
                              "сохраните снова.");
    return QStringLiteral("Текст длиннее, чем помещается в поле базы данных (не более %1 "
                          "символов). Сократите его и сохраните снова.")
        .arg(limit);
}

// The file name, when found, goes in parentheses after "database file". The phrases are tested in
// order: no space, then no such file, then permission denied, and otherwise a general I/O text.
QString ioFailure(const QString& engine)
{
    const QString file = captured(engine, R"re(for file "([^"]+)")re");
    const QString where = file.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(file);
    if (engine.contains(QLatin1String("No space left"), Qt::CaseInsensitive))
        return QStringLiteral("На диске с базой данных%1 не осталось места. Освободите место и "
                              "повторите; введённое не потеряно.")
            .arg(where);
    if (engine.contains(QLatin1String("No such file"), Qt::CaseInsensitive))
        return QStringLiteral("Файл базы данных%1 не найден. Проверьте, что он на месте и что "
                              "в настройках указан верный путь.")
            .arg(where);
    if (engine.contains(QLatin1String("Permission denied"), Qt::CaseInsensitive))
        return QStringLiteral("Нет прав на файл базы данных%1. Обратитесь к администратору "
                              "компьютера.")
            .arg(where);
    return QStringLiteral("Не удалось прочитать или записать файл базы данных%1. Обратитесь к "
                          "администратору компьютера.")
        .arg(where);
}

} // namespace

ClerkMessage ClerkMessage::explain(const DbError& error)
{
    const QString engine = error.message();
    // A code of 0 means the error did not come from the engine; its own message is shown as it is,
    // with no detail.
    if (error.code() == 0)
        return {engine, QString()};
    QString text;
    // The host is taken before the branches below, but a login failure is tested first, so it wins
    // even when the text names a host.
    const QString host = captured(engine, R"re(network request to host "([^"]+)")re");
    if (error.hasCode(isc_login))
        text = QStringLiteral("Имя пользователя или пароль базы данных не подходят. Обратитесь к "
                              "администратору базы данных.");
    else if (!host.isEmpty())
        text = QStringLiteral("Сервер базы данных «%1» недоступен. Проверьте, что он включён и "
                              "что имя сервера в настройках верно; введённое не потеряно, "
                              "повторите действие, когда связь появится.")
                   .arg(host);
    else if (FbClient::isConnectionLost(error))
        text = QStringLiteral("Связь с сервером базы данных потеряна. Введённое не потеряно: "
                              "когда связь восстановится, повторите действие, программа "
                              "подключится заново.");
    else if (error.hasCode(isc_foreign_key))
        text = foreignKey(engine);
    else if (error.hasCode(isc_unique_key_violation) || error.hasCode(isc_no_dup))
        text = QStringLiteral("Такая запись уже есть. Обновите список и проверьте данные.");
    else if (error.hasCode(isc_string_truncation) ||
             engine.contains(QLatin1String("string right truncation")))
        text = textTooLong(engine);
    else if (error.hasCode(isc_lock_conflict))
        text = QStringLiteral("Эту запись сейчас изменяют на другом компьютере. Подождите, пока "
                              "там закончат, и повторите.");
    else if (error.hasCode(isc_update_conflict) || error.hasCode(isc_deadlock))
        // The engine says the same whether the other change is still open or already saved.
        text = QStringLiteral("Эту запись изменяют или уже изменили на другом компьютере. Если "
                              "там ещё не закончили, подождите и повторите; если уже сохранили, "
                              "отмените свою правку, чтобы увидеть их данные, и внесите свои "
                              "изменения снова.");
    else if (error.hasCode(isc_check_constraint))
        text = QStringLiteral("Введённые значения не прошли проверку базы данных. Исправьте их и "
                              "сохраните снова.");
    else if (error.hasCode(isc_no_priv))
        text = QStringLiteral("Нет прав на это действие в базе данных. Обратитесь к "
                              "администратору базы данных.");
    else if (error.hasCode(isc_read_only_database))
        text = QStringLiteral("База данных открыта только для чтения: изменения сохранить нельзя. "
                              "Обратитесь к администратору.");
    else if (error.hasCode(isc_io_error) || error.hasCode(isc_io_open_err) ||
             error.hasCode(isc_io_write_err))
        text = ioFailure(engine);
    else
        text = QStringLiteral("Действие с базой данных не выполнено.");
    // The detail is always the engine's unchanged text.
    return {text, engine};
}

// Replaces the text only when the student has payments and the failed key is the
// student-to-payments one; otherwise the general message stands. Plural::count chooses among the
// three given word forms by paymentsOfStudent.
ClerkMessage ClerkMessage::explain(const DbError& error, int paymentsOfStudent)
{
    ClerkMessage m = explain(error);
    if (paymentsOfStudent > 0 && error.hasCode(isc_foreign_key) &&
        isStudentWithPayments(error.message()))
        m.text = QStringLiteral("Студента нельзя удалить: у него %1. Сначала удалите его оплаты "
                                "на странице «Оплаты» панели данных.")
                     .arg(Plural::count(paymentsOfStudent, QStringLiteral("оплата"),
                                        QStringLiteral("оплаты"), QStringLiteral("оплат")));
    return m;
}
