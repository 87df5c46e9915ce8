#pragma once

#include "data/AuditQuery.h"

#include <QHash>
#include <QString>
#include <QStringList>

// The change log in the program's words: tables, columns (named as the editors and grids name
// them), actions, who and where, and each changed column as "Поле: было → стало".
namespace AuditText {

// Key text to name, by column; as AuditQuery::keyNames() reads them.
using KeyNames = QHash<QString, QHash<QString, QString>>;

// "Студенты", "Оплаты", "Факультеты", "Страны", "Источники оплаты".
QString tableTitle(const QString& table);
// The tables the log may be filtered by, in the order offered.
const QStringList& tables();
QString columnCaption(const QString& table, const QString& column);
// "Добавление", "Изменение", "Удаление".
QString actionTitle(AuditAction action);
// "user" or "user (Бухгалтер)": the role's title where the program knows the role.
QString who(const AuditEntry& e);
// The computer as the engine reported it: host, else address, else "—".
QString computer(const AuditEntry& e);
// "Студент", "Оплата от 05.03.2026", "Факультет"; withStudent adds the student's name.
QString subject(const AuditEntry& e, bool withStudent);
// One line per recorded column, in the order recorded.
QStringList changeLines(const AuditEntry& e, const KeyNames& names);

} // namespace AuditText
