#pragma once

#include <QString>
#include <QTemporaryDir>

// A temporary program folder holding a fresh database made from the delivered schema: the file
// Selvora.FDB in the folder, or, when SELVORA_TEST_SERVER names a server (host or host/port),
// a database on that server whose location the folder's sel_vora.prm holds. The server's
// database is dropped again by the destructor.
class TestDb
{
  public:
    explicit TestDb(bool demo = true);
    ~TestDb();
    TestDb(const TestDb&) = delete;
    TestDb& operator=(const TestDb&) = delete;

    bool isValid() const { return m_dir.isValid(); }
    QString dir() const { return m_dir.path(); }
    // The database's location as the program names it: a file path or "host:path".
    QString path() const;
    bool onServer() const { return !m_location.isEmpty(); }
    // Runs statements (separated by lines holding only "^") in their own connection.
    void exec(const QString& script) const;

    // SELVORA_TEST_SERVER, or empty when the tests use files.
    static QString server();
    // The folder on the server that holds the test databases (SELVORA_TEST_SERVER_DIR, by
    // default the Debian package's data folder, which the server's user owns).
    static QString serverDir();
    // Writes dir's sel_vora.prm naming location as the program's database.
    static void writeLocation(const QString& dir, const QString& location);
    // Drops a database on a server; false (with a warning) when the server refuses.
    static bool drop(const QString& location);

  private:
    QTemporaryDir m_dir;
    QString m_location;
};
