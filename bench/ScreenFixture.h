#pragma once

#include <QString>

// The registers the screen bench runs on: one folder per size in a cache folder, each holding
// Selvora.FDB as the program opens it. Made once with the program's schema and kept; made
// again when missing or when its schema version is not the one this build of the program has.
class ScreenFixture
{
  public:
    // students: 10,000, 100,000 or 1,000,000; payments per student: 10, except 2 at 1,000,000.
    ScreenFixture(const QString& cacheFolder, int students);

    // Makes the register when needed; returns the folder the program's data module opens.
    QString ensure(bool regenerate = false);

    int students() const { return m_students; }
    int paymentsPerStudent() const { return m_students >= 1000000 ? 2 : 10; }
    QString folder() const;
    QString databasePath() const;

    // The cache folder: SELVORA_BENCH_CACHE, else ~/.cache/selvora-bench.
    static QString defaultCache();

  private:
    void generate(const QString& path) const;
    bool current() const;

    QString m_cache;
    int m_students;
};
