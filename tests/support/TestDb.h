#pragma once

#include <QString>
#include <QTemporaryDir>

// A temporary program folder holding a fresh Selvora.FDB made from the delivered schema.
class TestDb
{
public:
    explicit TestDb(bool demo = true);
    bool isValid() const { return m_dir.isValid(); }
    QString dir() const { return m_dir.path(); }
    QString path() const;
    // Runs statements (separated by lines holding only "^") in their own connection.
    void exec(const QString& script) const;

private:
    QTemporaryDir m_dir;
};
