/*
 * Exercises ParamsFile, which loads a settings document from an XML file, answers lookups by
 * section and name, and saves it back while keeping the previous file as a backup. QtTest runs
 * init before every test function, so each one starts in a fresh temporary folder, usually calls
 * load, then value or setValue, then save, and compares the exact bytes on disk with
 * CRLF-terminated text that begins with kDecl. The helpers fake a failing write through a file
 * size limit and watch FIFOs for readers from a background thread. Others build damaged, deeply
 * nested, oversized or special files, so the tests can check that loading reports problems instead
 * of hanging or reading them.
 */
#include "data/ParamsFile.h"

#include <QtTest>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// The declaration line every saved file is expected to start with; expected outputs are built by
// appending the body to it.
const QByteArray kDecl = "<?xml version=\"1.0\" encoding=\"Windows-1251\" ?>\r\n";

// Returns an empty array when the file cannot be opened, so a missing file compares equal to an
// empty one.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

// QVERIFY and QCOMPARE return only from this helper on failure; the test is already marked failed,
// but the caller keeps running.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Makes writes past a few bytes fail in this process, as on a full disk.
class FileSizeLimit
{
  public:
    // Keeps the old limit so the destructor can restore it. SIGXFSZ is ignored because its default
    // action ends the process; ignored, an oversized write fails with an error instead, which is
    // what the save under test must handle.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        // Only the soft limit changes, so restoring m_saved in the destructor is always allowed.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_oldHandler);
    }

  private:
    rlimit m_saved{};
    void (*m_oldHandler)(int) = nullptr;
};

// Opens the FIFO for writing now and then until asked. That succeeds only while something holds
// it open for reading, and frees a reader blocked there, so the fault fails the test instead of
// hanging it.
class FifoWatch
{
  public:
    // The path is encoded once here because the thread passes it straight to ::open.
    explicit FifoWatch(const QString& path) : m_path(QFile::encodeName(path)) {}
    ~FifoWatch() { stop(); }
    FifoWatch(const FifoWatch&) = delete;
    FifoWatch& operator=(const FifoWatch&) = delete;

    // Stops and joins the thread first, so the flag read afterwards is final and no more opens can
    // happen.
    bool sawReader()
    {
        stop();
        return m_sawReader;
    }

  private:
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    // Polls every 5 ms until a reader appears or stop is asked; after the first success it
    // returns, since the blocked reader has then been freed.
    void run()
    {
        while (!m_stop) {
            // On a FIFO a non-blocking write-only open fails while no process has it open for
            // reading, and succeeds once one does; that success also completes the reader's
            // blocking open.
            const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                m_sawReader = true;
                ::close(fd);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    QByteArray m_path;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_sawReader{false};
    // Declared last so the thread starts only after m_path and both flags are constructed; moving
    // it above them would let run read uninitialised members.
    std::thread m_thread{[this] { run(); }};
};

// Uses lstat, so a symbolic link is reported by its own type and not followed to its target.
bool isFifo(const QString& path)
{
    struct stat st
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
}

// The kinds of special file that oddFileNotRead places at the settings path or the backup path.
enum class Odd
{
    Fifo,
    LinkToFifo,
    LinkToDevZero,
    Oversized,
    LargestRead
};

// The size limit those cases probe: Oversized is one byte over it and LargestRead is exactly it.
constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;

} // namespace

// Needed so QTest::addColumn and QFETCH can carry Odd values through the data table.
Q_DECLARE_METATYPE(Odd)

class TstParamsFile : public QObject
{
    Q_OBJECT

  private slots:
    void init();
    void firstStartWritesTwoLines();
    void filterMainExample();
    void firstStartFileReadBack();
    void blanksInNamesBecomeUnderscores_data();
    void blanksInNamesBecomeUnderscores();
    void values_data();
    void values();
    void caseDifferingSiblings();
    void otherRootNameBecomesSelvora();
    void emptyFileIsEmptyDocument();
    void successiveSavesKeepPreviousInBackup();
    void missingFileStartsFromBackup();
    void failedWriteKeepsOldFile_data();
    void failedWriteKeepsOldFile();
    void damagedFile_data();
    void damagedFile();
    void unreadableFile();
    void deepNesting_data();
    void deepNesting();
    void oddFileNotRead_data();
    void oddFileNotRead();

  private:
    // Every test uses this one name, and the backup is expected beside it with ".bak" appended.
    QString filePath() const { return m_dir->filePath(QStringLiteral("sel_vora.prm")); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TstParamsFile::init()
{
    // Replacing the pointer deletes the previous test's folder and everything left in it.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// Loading a missing file with no backup creates it at once, with just the declaration and an empty
// root, and sets no backup.
void TstParamsFile::firstStartWritesTwoLines()
{
    ParamsFile params;
    params.load(filePath());
    QCOMPARE(readAll(filePath()), kDecl + "<Selvora/>\r\n");
    QCOMPARE(params.document().name(), QStringLiteral("Selvora"));
    QCOMPARE(params.document().childCount(), 0);
    QVERIFY(params.problems().isEmpty());
    QVERIFY(!params.restoredFromBackup());
    QVERIFY(!QFile::exists(params.backupPath()));
}

// The first object goes out of scope before the file is read, so the later checks see only what
// save wrote.
void TstParamsFile::filterMainExample()
{
    {
        ParamsFile params;
        params.load(filePath());
        params.setValue(QStringLiteral("FilterMain"), QStringLiteral("DogDateFrom"),
                        QStringLiteral("01.09.2010"));
        params.setValue(QStringLiteral("FilterMain"), QStringLiteral("FilterFaculties"),
                        QStringLiteral("0"));
        QVERIFY(params.save());
    }
    QCOMPARE(readAll(filePath()), kDecl + "<Selvora>\r\n"
                                          "  <FilterMain>\r\n"
                                          "    <DogDateFrom>01.09.2010</DogDateFrom>\r\n"
                                          "    <FilterFaculties>0</FilterFaculties>\r\n"
                                          "  </FilterMain>\r\n"
                                          "</Selvora>\r\n");
    ParamsFile again;
    again.load(filePath());
    QVERIFY(again.problems().isEmpty());
    bool found = false;
    // found is passed so the test tells a stored value apart from the default returned for a
    // missing one.
    QCOMPARE(again.value(QStringLiteral("FilterMain"), QStringLiteral("DogDateFrom"), &found),
             QStringLiteral("01.09.2010"));
    QVERIFY(found);
    QCOMPARE(again.value(QStringLiteral("FilterMain"), QStringLiteral("FilterFaculties")),
             QStringLiteral("0"));
    again.value(QStringLiteral("FilterMain"), QStringLiteral("Missing"), &found);
    QVERIFY(!found);
    // A known name under another section is not found, so lookups are scoped by section.
    again.value(QStringLiteral("FormParams"), QStringLiteral("DogDateFrom"), &found);
    QVERIFY(!found);
}

// The first save on an existing file moves its old bytes to the backup, as the last comparison
// shows.
void TstParamsFile::firstStartFileReadBack()
{
    writeAll(filePath(), kDecl + "<Selvora/>\r\n");
    ParamsFile params;
    params.load(filePath());
    QVERIFY(params.problems().isEmpty());
    params.setValue(QStringLiteral("FormParams"), QStringLiteral("DataPanelWidth"),
                    QStringLiteral("300"));
    QVERIFY(params.save());
    QCOMPARE(readAll(filePath()), kDecl + "<Selvora>\r\n"
                                          "  <Selvora/>\r\n"
                                          "  <FormParams>\r\n"
                                          "    <DataPanelWidth>300</DataPanelWidth>\r\n"
                                          "  </FormParams>\r\n"
                                          "</Selvora>\r\n");
    QCOMPARE(readAll(params.backupPath()), kDecl + "<Selvora/>\r\n");
}

void TstParamsFile::blanksInNamesBecomeUnderscores_data()
{
    QTest::addColumn<QString>("writeSection");
    QTest::addColumn<QString>("writeName");
    QTest::addColumn<QString>("readSection");
    QTest::addColumn<QString>("readName");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("found");

    // Blanks in section and parameter names are stored as underscores, one for one, and reading
    // matches regardless of case or of blank versus underscore. Example: "Dog  Date From" has two
    // blanks, so it becomes "Dog__Date_From".
    QTest::newRow("blanks written, underscores read")
        << "Filter Main"
        << "Dog  Date From"
        << "Filter_Main"
        << "Dog__Date_From" << QByteArray("    <Dog__Date_From>x</Dog__Date_From>\r\n") << true;
    QTest::newRow("underscores written, blanks read")
        << "Filter_Main"
        << "Dog_Date"
        << "filter main"
        << "DOG DATE" << QByteArray("    <Dog_Date>x</Dog_Date>\r\n") << true;
    // "b c" maps to "b_c", which is not the stored "b__c", so the lookup misses.
    QTest::newRow("bad: one blank is not two")
        << "A"
        << "b  c"
        << "A"
        << "b c" << QByteArray("    <b__c>x</b__c>\r\n") << false;
}

void TstParamsFile::blanksInNamesBecomeUnderscores()
{
    QFETCH(QString, writeSection);
    QFETCH(QString, writeName);
    QFETCH(QString, readSection);
    QFETCH(QString, readName);
    QFETCH(QByteArray, line);
    QFETCH(bool, found);

    ParamsFile params;
    params.load(filePath());
    params.setValue(writeSection, writeName, QStringLiteral("x"));
    QVERIFY(params.save());
    QVERIFY(readAll(filePath()).contains(line));

    ParamsFile again;
    again.load(filePath());
    // Starts at the opposite of the expected result, so the comparison proves value() really set
    // the flag.
    bool isFound = !found;
    QCOMPARE(again.value(readSection, readName, &isFound), found ? QStringLiteral("x") : QString());
    QCOMPARE(isFound, found);
}

void TstParamsFile::values_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("readBack");

    // Blanks and parentheses in values are written as character references and markup characters
    // as named entities; a value of blanks only or nothing counts as absent in memory and is
    // written as an empty element.
    QTest::newRow("parentheses") << "1 (2)" << QByteArray("    <P>1&#32;&#40;2&#41;</P>\r\n")
                                 << true << "1 (2)";
    QTest::newRow("markup characters")
        << "a&b<c>\"d\"" << QByteArray("    <P>a&amp;b&lt;c&gt;&quot;d&quot;</P>\r\n") << true
        << "a&b<c>\"d\"";
    QTest::newRow("blanks around are kept")
        << " x  y " << QByteArray("    <P>&#32;x&#32;&#32;y&#32;</P>\r\n") << true << " x  y ";
    QTest::newRow("cyrillic") << "Иванов" << QByteArray("    <P>\xC8\xE2\xE0\xED\xEE\xE2</P>\r\n")
                              << true << "Иванов";
    QTest::newRow("line break") << "a\r\nb" << QByteArray("    <P>a&#10;&#13;b</P>\r\n") << true
                                << "a\n\rb";
    QTest::newRow("bad: only blanks") << "   " << QByteArray("    <P/>\r\n") << false << "";
    QTest::newRow("bad: empty") << "" << QByteArray("    <P/>\r\n") << false << "";
}

void TstParamsFile::values()
{
    QFETCH(QString, value);
    QFETCH(QByteArray, line);
    QFETCH(bool, found);
    QFETCH(QString, readBack);

    ParamsFile params;
    params.load(filePath());
    params.setValue(QStringLiteral("S"), QStringLiteral("P"), value);
    bool inMemory = false;
    // Checks presence before saving, so the blank and empty cases are shown to be absent in
    // memory, not just lost on disk.
    params.value(QStringLiteral("S"), QStringLiteral("P"), &inMemory);
    QCOMPARE(inMemory, found);
    QVERIFY(params.save());
    QCOMPARE(readAll(filePath()),
             kDecl + "<Selvora>\r\n  <S>\r\n" + line + "  </S>\r\n</Selvora>\r\n");

    ParamsFile again;
    again.load(filePath());
    QVERIFY(again.problems().isEmpty());
    bool isFound = !found;
    QCOMPARE(again.value(QStringLiteral("S"), QStringLiteral("P"), &isFound), readBack);
    QCOMPARE(isFound, found);
}

void TstParamsFile::caseDifferingSiblings()
{
    // Four elements differ from the requested names only in case, in two sections with the same
    // name.
    writeAll(filePath(), kDecl + "<Selvora>\r\n"
                                 "  <filtermain>\r\n"
                                 "    <year>1</year>\r\n"
                                 "    <YEAR>2</YEAR>\r\n"
                                 "  </filtermain>\r\n"
                                 "  <FILTERMAIN>\r\n"
                                 "    <Year>3</Year>\r\n"
                                 "  </FILTERMAIN>\r\n"
                                 "</Selvora>\r\n");
    ParamsFile params;
    params.load(filePath());
    // Lookup is case-insensitive and takes the first match in document order: section
    // "filtermain", then "year" with value 1.
    QCOMPARE(params.value(QStringLiteral("FilterMain"), QStringLiteral("Year")),
             QStringLiteral("1"));
    params.setValue(QStringLiteral("FilterMain"), QStringLiteral("Year"), QStringLiteral("4"));
    QVERIFY(params.save());
    // setValue changes that same first match and gives it the spelling passed in, so filtermain
    // becomes FilterMain and year becomes Year; YEAR and the second section stay as they were.
    QCOMPARE(readAll(filePath()), kDecl + "<Selvora>\r\n"
                                          "  <FilterMain>\r\n"
                                          "    <Year>4</Year>\r\n"
                                          "    <YEAR>2</YEAR>\r\n"
                                          "  </FilterMain>\r\n"
                                          "  <FILTERMAIN>\r\n"
                                          "    <Year>3</Year>\r\n"
                                          "  </FILTERMAIN>\r\n"
                                          "</Selvora>\r\n");
}

void TstParamsFile::otherRootNameBecomesSelvora()
{
    // A root with another name is renamed on load while its children are kept, and the next save
    // writes them under Selvora.
    writeAll(filePath(), kDecl + "<Other>\r\n  <S>\r\n    <P>1</P>\r\n  </S>\r\n</Other>\r\n");
    ParamsFile params;
    params.load(filePath());
    QCOMPARE(params.document().name(), QStringLiteral("Selvora"));
    QVERIFY(params.save());
    QCOMPARE(readAll(filePath()),
             kDecl + "<Selvora>\r\n  <S>\r\n    <P>1</P>\r\n  </S>\r\n</Selvora>\r\n");
}

void TstParamsFile::emptyFileIsEmptyDocument()
{
    // An existing empty file is read as an empty document and reports no problem.
    writeAll(filePath(), QByteArray());
    ParamsFile params;
    params.load(filePath());
    QVERIFY(params.problems().isEmpty());
    QCOMPARE(params.document().name(), QStringLiteral("Selvora"));
    QCOMPARE(params.document().childCount(), 0);
    QCOMPARE(readAll(filePath()), QByteArray()); // loading does not write an existing file
}

void TstParamsFile::successiveSavesKeepPreviousInBackup()
{
    ParamsFile params;
    params.load(filePath());
    params.setValue(QStringLiteral("S"), QStringLiteral("P"), QStringLiteral("1"));
    QVERIFY(params.save());
    const QByteArray first = readAll(filePath());
    params.setValue(QStringLiteral("S"), QStringLiteral("P"), QStringLiteral("2"));
    QVERIFY(params.save());
    QCOMPARE(readAll(params.backupPath()), first);
    // The backup holds the first save and the file holds the second, so each save moves the
    // current file aside before the new one is in place.
    QVERIFY(readAll(filePath()).contains("<P>2</P>"));
    // No temporary files are left behind.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
             QStringList({QStringLiteral("sel_vora.prm"), QStringLiteral("sel_vora.prm.bak")}));
}

// With the file missing and the backup present, load copies the backup into place and reads it.
void TstParamsFile::missingFileStartsFromBackup()
{
    const QByteArray backup =
        kDecl + "<Selvora>\r\n  <S>\r\n    <P>7</P>\r\n  </S>\r\n</Selvora>\r\n";
    writeAll(filePath() + QStringLiteral(".bak"), backup);
    ParamsFile params;
    params.load(filePath());
    QVERIFY(params.restoredFromBackup());
    QCOMPARE(params.value(QStringLiteral("S"), QStringLiteral("P")), QStringLiteral("7"));
    QCOMPARE(readAll(filePath()), backup);
    QCOMPARE(readAll(params.backupPath()), backup);

    params.setValue(QStringLiteral("S"), QStringLiteral("P"), QStringLiteral("8"));
    QVERIFY(params.save());
    // The file restored on load has the backup's bytes, so moving it to the backup on save leaves
    // the backup unchanged.
    QCOMPARE(readAll(params.backupPath()), backup);
}

void TstParamsFile::failedWriteKeepsOldFile_data()
{
    QTest::addColumn<bool>("readOnlyFolder");
    QTest::newRow("write fails part-way") << false;
    QTest::newRow("read-only folder") << true;
}

void TstParamsFile::failedWriteKeepsOldFile()
{
    QFETCH(bool, readOnlyFolder);
    // The superuser ignores folder permissions, so the read-only case would not fail there.
    if (readOnlyFolder && geteuid() == 0)
        QSKIP("folder permissions do not bind the superuser");

    const QByteArray old =
        kDecl + "<Selvora>\r\n  <S>\r\n    <P>old</P>\r\n  </S>\r\n</Selvora>\r\n";
    const QByteArray oldBackup = kDecl + "<Selvora/>\r\n";
    writeAll(filePath(), old);
    writeAll(filePath() + QStringLiteral(".bak"), oldBackup);

    ParamsFile params;
    params.load(filePath());
    // 4000 characters make the new file far larger than the old one, so a write limited to
    // old.size() + 10 bytes fails part-way.
    params.setValue(QStringLiteral("S"), QStringLiteral("P"), QString(4000, u'x'));
    bool saved = true;
    if (readOnlyFolder) {
        // Without write permission on the folder no new file can be created or renamed in it, so
        // save fails before the old file is touched.
        QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::ExeOwner);
        saved = params.save();
        // Write access is restored before any check, so QTemporaryDir can still delete the folder
        // if a check fails.
        QFile::setPermissions(m_dir->path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    } else {
        FileSizeLimit limit(old.size() + 10);
        saved = params.save();
    }
    QVERIFY(!saved);
    QCOMPARE(readAll(filePath()), old);
    QCOMPARE(readAll(params.backupPath()), oldBackup);
    // Exactly two entries show that the failed save left no partial or temporary file behind.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

void TstParamsFile::damagedFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("keptValue");

    // Each damaged row is cut from or added to this document; in all but the last, P is read
    // before the damage and is expected to survive.
    const QByteArray good = kDecl + "<Selvora>\r\n  <S>\r\n    <P>kept</P>\r\n"
                                    "    <Q>second</Q>\r\n  </S>\r\n</Selvora>\r\n";
    // Adding 6 to the index of "<Q>" keeps "<Q>sec", so the file ends part-way through Q's
    // content.
    QTest::newRow("truncated in a tag") << good.left(good.indexOf("<Q>") + 6) << "kept";
    // Adding 4 keeps the whole "</P>", so the file ends just after a complete value.
    QTest::newRow("truncated after a value") << good.left(good.indexOf("</P>") + 4) << "kept";
    QTest::newRow("unbalanced tags")
        << kDecl + "<Selvora>\r\n  <S>\r\n    <P>kept</P>\r\n    <Q>\r\n</Selvora>\r\n"
        << "kept";
    QTest::newRow("junk after root") << good + "\x01\x02garbage<x>"
                                     << "kept";
    // The length 18 is passed because the literal holds zero bytes and would stop at the first one
    // otherwise; nothing is recoverable, so P reads as an empty string.
    QTest::newRow("binary junk") << QByteArray("\x00\xFF\xFE<<\x01>\x00\x00></></>\xFF<", 18)
                                 << QString();
}

void TstParamsFile::damagedFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, keptValue);

    writeAll(filePath(), bytes);
    ParamsFile params;
    params.load(filePath());
    // Any of these faults must leave at least one problem, while the document is still named
    // Selvora.
    QVERIFY(!params.problems().isEmpty());
    QCOMPARE(params.document().name(), QStringLiteral("Selvora"));
    QCOMPARE(params.value(QStringLiteral("S"), QStringLiteral("P")), keptValue);
    // What could be read is written out sound at the next save.
    params.setValue(QStringLiteral("S"), QStringLiteral("R"), QStringLiteral("new"));
    QVERIFY(params.save());
    ParamsFile again;
    again.load(filePath());
    // On failure the message lists every problem the reload reported.
    QVERIFY2(again.problems().isEmpty(), qPrintable(again.problems().join(u'\n')));
    QCOMPARE(again.value(QStringLiteral("S"), QStringLiteral("R")), QStringLiteral("new"));
}

void TstParamsFile::unreadableFile()
{
    // A folder at the file's path exists but cannot be read as a file, giving exactly one problem
    // and an empty document.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("sel_vora.prm")));
    ParamsFile params;
    params.load(filePath());
    QCOMPARE(params.problems().size(), 1);
    QCOMPARE(params.document().name(), QStringLiteral("Selvora"));
    QCOMPARE(params.document().childCount(), 0);
}

void TstParamsFile::deepNesting_data()
{
    QTest::addColumn<bool>("closed");
    QTest::newRow("bad: 100000 levels") << true;
    QTest::newRow("bad: 100000 levels never closed") << false;
}

void TstParamsFile::deepNesting()
{
    QFETCH(bool, closed);
    constexpr int depth = 100000;
    // The sound section S comes first and the deep chain after it; without closing tags the file
    // also ends inside the chain.
    QByteArray bytes = kDecl + "<Selvora>\r\n  <S>\r\n    <P>kept</P>\r\n  </S>\r\n" +
                       QByteArray("<a>").repeated(depth);
    if (closed)
        bytes += QByteArray("</a>").repeated(depth) + "</Selvora>\r\n";
    writeAll(filePath(), bytes);

    ParamsFile params;
    params.load(filePath());
    // Exactly one problem contains this text, so the depth fault is reported once and not once per
    // excess level.
    QCOMPARE(params.problems().filter(QStringLiteral("глубже")).size(), 1);
    QCOMPARE(params.value(QStringLiteral("S"), QStringLiteral("P")), QStringLiteral("kept"));
    params.setValue(QStringLiteral("S"), QStringLiteral("R"), QStringLiteral("new"));
    QVERIFY(params.save());
    // Only the levels kept are written, at their own indentation.
    const QByteArray written = readAll(filePath());
    // The 100000 levels alone take about 300 KB, so staying under 4096 bytes shows the excess
    // levels were dropped.
    QVERIFY2(written.size() < 4096, qPrintable(QString::number(written.size())));
    // The backup matches the original bytes in size, so save moved the whole damaged file aside.
    QCOMPARE(QFile(params.backupPath()).size(), bytes.size());

    ParamsFile again;
    again.load(filePath());
    QVERIFY2(again.problems().isEmpty(), qPrintable(again.problems().join(u'\n')));
    QCOMPARE(again.value(QStringLiteral("S"), QStringLiteral("R")), QStringLiteral("new"));
}

void TstParamsFile::oddFileNotRead_data()
{
    QTest::addColumn<Odd>("odd");
    QTest::addColumn<bool>("asBackup");

    // Rows marked asBackup put the special file at the backup path, with no main file, so the
    // restore path is exercised too.
    QTest::newRow("bad: FIFO") << Odd::Fifo << false;
    QTest::newRow("bad: FIFO as the backup") << Odd::Fifo << true;
    QTest::newRow("bad: link to a FIFO") << Odd::LinkToFifo << false;
    QTest::newRow("bad: link to /dev/zero") << Odd::LinkToDevZero << false;
    QTest::newRow("bad: link to /dev/zero as the backup") << Odd::LinkToDevZero << true;
    QTest::newRow("bad: over 16 MB") << Odd::Oversized << false;
    QTest::newRow("bad: over 16 MB as the backup") << Odd::Oversized << true;
    // Exactly kMaxFileSize bytes must still load, which pins the limit to "larger than", not "at
    // least".
    QTest::newRow("16 MB is read") << Odd::LargestRead << false;
}

void TstParamsFile::oddFileNotRead()
{
    QFETCH(Odd, odd);
    QFETCH(bool, asBackup);

    const QString path = asBackup ? filePath() + QStringLiteral(".bak") : filePath();
    const QString pipe = m_dir->filePath(QStringLiteral("pipe"));
    // For LinkToFifo the FIFO lives at "pipe" and the settings path is a link to it; otherwise the
    // FIFO sits at the tested path itself.
    const QString fifo = odd == Odd::LinkToFifo ? pipe : path;
    switch (odd) {
    case Odd::Fifo:
    case Odd::LinkToFifo:
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        if (odd == Odd::LinkToFifo)
            QVERIFY(QFile::link(pipe, path));
        break;
    case Odd::LinkToDevZero:
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        break;
    case Odd::Oversized:
    case Odd::LargestRead: {
        writeAll(path, "<Selvora><S><P>x</P></S></Selvora>");
        QFile f(path);
        // Resizing grows the file past the short document, so only the size differs between the
        // two rows.
        QVERIFY(f.resize(odd == Odd::Oversized ? kMaxFileSize + 1 : kMaxFileSize));
        break;
    }
    }

    ParamsFile params;
    // The watch starts before load, so if load opens the FIFO for reading and blocks, the watch
    // frees it and the test fails instead of hanging.
    std::optional<FifoWatch> watch;
    if (odd == Odd::Fifo || odd == Odd::LinkToFifo)
        watch.emplace(fifo);
    params.load(filePath());
    if (watch)
        QVERIFY2(!watch->sawReader(), "the FIFO was opened for reading");
    QCOMPARE(params.document().name(), QStringLiteral("Selvora"));
    // For backup rows the main file is missing, so the restore path is taken even though the
    // backup itself is refused.
    QCOMPARE(params.restoredFromBackup(), asBackup);
    if (odd == Odd::LargestRead) {
        QVERIFY2(params.problems().isEmpty(), qPrintable(params.problems().join(u'\n')));
        QCOMPARE(params.value(QStringLiteral("S"), QStringLiteral("P")), QStringLiteral("x"));
        return;
    }
    QCOMPARE(params.problems().size(), 1);
    // The single problem must name the refused path, whether that is the file or the backup.
    QVERIFY2(params.problems().first().contains(path), qPrintable(params.problems().first()));
    QCOMPARE(params.document().childCount(), 0);
    if (asBackup) {
        // The backup rule as for a missing file: a new file is written in place.
        QCOMPARE(readAll(filePath()), kDecl + "<Selvora/>\r\n");
        return;
    }
    // A faulty save would write through this link into /dev; the FIFO link shows the same.
    if (odd == Odd::LinkToDevZero)
        return;

    // Here the settings path is a FIFO or a link to one, and save must replace it with an ordinary
    // file.
    params.setValue(QStringLiteral("S"), QStringLiteral("P"), QStringLiteral("new"));
    QVERIFY(params.save());
    const QFileInfo saved(filePath());
    // A regular file that is not a link shows save replaced the special file instead of writing
    // through it.
    QVERIFY(saved.isFile() && !saved.isSymLink());
    if (odd == Odd::LinkToFifo)
        QVERIFY(isFifo(pipe));
    ParamsFile again;
    again.load(filePath());
    QVERIFY2(again.problems().isEmpty(), qPrintable(again.problems().join(u'\n')));
    QCOMPARE(again.value(QStringLiteral("S"), QStringLiteral("P")), QStringLiteral("new"));
}

QTEST_GUILESS_MAIN(TstParamsFile)
#include "tst_paramsfile.moc"
