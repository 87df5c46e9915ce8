// What a clerk waits for in the student list: the real main window on a generated register,
// real key and mouse events, each figure from the input event to the first frame painted with
// the result (FrameTimer), beside a raw fetch of the list statement through the engine's API and
// isql-fb running it, on the same file with the same page cache, both warm.
//
// Usage: bench_screen --size N [--cache folder] [--runs N] [--timeout s] [--regenerate]
//                     [--memory] [--server port] [--delay ms] [--show-sql]
// Prints one JSON line per figure on standard output:
//   {"action": "...", "size": N, "ms": X, "ref_ms": Y, "isql_ms": Z, ...}
// --memory: only the memory figure (a process of its own, so the high-water mark is the list's).
// --server port: the program, the raw fetch and isql-fb reach the register through the Firebird
// server on 127.0.0.1:port, the program through a counting relay (bytes, round trips);
// --delay adds that many ms to each direction of the relay.

#include "ScreenFixture.h"
#include "TcpRelay.h"
#include "app/AppWindows.h"
#include "app/FrameTimer.h"
#include "app/TfrmMain.h"
#include "data/Statements.h"
#include "data/TmdData.h"
#include "db/DatabaseCreator.h"
#include "dialogs/TfrmStudentData.h"
#include "platform/core/Cp1251.h"
#include "platform/core/Database.h"
#include "platform/core/Dataset.h"
#include "platform/core/DbError.h"
#include "platform/core/EngineLock.h"
#include "platform/core/SqlStatement.h"
#include "platform/core/Transaction.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/DbLookupCombo.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryFile>
#include <QTimer>
#include <QToolBar>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

struct Options
{
    int size = 10000;
    QString cache;
    int runs = 5;
    int timeoutMs = 30000;
    bool regenerate = false;
    bool memory = false;
    int serverPort = 0;
    int delayMs = 0;
    bool showSql = false;
    bool prepareOnly = false;
    // Runs only the groups of figures whose name has this text (start, add, save, keys,
    // filter, search, sort).
    QString only;
};

constexpr double kTimedOut = -1;
// The student grid's columns as the window lays them out.
constexpr int kSurnameColumn = 0;
constexpr int kNameColumn = 1;
constexpr int kFacultyColumn = 3;
// The surname of the students the bench saves; removed again at the end of each run.
const QString kBenchSurname = QStringLiteral("Бенчева");

double median(std::vector<double> v)
{
    if (v.empty())
        return NAN;
    // A timed-out run counts as longer than any other.
    for (double& x : v)
        if (x < 0)
            x = INFINITY;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    const double m = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    return std::isinf(m) ? kTimedOut : m;
}

void printJson(QJsonObject o)
{
    std::printf("%s\n", QJsonDocument(o).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);
}

void wait(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// ---------------------------------------------------------------------------------------------
// Input as the window system delivers it: posted, handled on the event loop's next turn.

void postKey(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier,
             const QString& text = QString())
{
    QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyPress, key, mods, text));
    QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyRelease, key, mods, text));
}

void postClick(QWidget* w, QPoint at = QPoint(-1, -1))
{
    if (at.x() < 0)
        at = w->rect().center();
    const QPointF local(at);
    const QPointF global(w->mapToGlobal(at));
    QCoreApplication::postEvent(w, new QMouseEvent(QEvent::MouseButtonPress, local, global,
                                                   Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(w, new QMouseEvent(QEvent::MouseButtonRelease, local, global,
                                                   Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}

// ---------------------------------------------------------------------------------------------
// The list order's key of a student: first name, patronymic, birth date (then the key).

struct OrderKey
{
    QVariant name, patronymic, born;
    int id = 0;
    bool sameRow(const OrderKey& o) const
    {
        return name == o.name && patronymic == o.patronymic && born == o.born;
    }
};

// A connection of the bench's own for what the list should show, and for the raw fetch.
class Probe
{
  public:
    explicit Probe(const QString& location)
    {
        m_db.setDatabaseName(location);
        m_db.setParams(DatabaseCreator::defaultParams());
        m_db.connect();
        m_tr.setDatabase(&m_db);
        m_tr.setParams({QStringLiteral("read"), QStringLiteral("read_committed"),
                        QStringLiteral("rec_version"), QStringLiteral("nowait")});
        m_tr.start();
    }
    ~Probe()
    {
        try {
            m_tr.commit();
            m_db.disconnect();
        } catch (const DbError&) {
        }
    }

    QVector<QVariant> row(const QString& sql)
    {
        SqlStatement st;
        st.setDatabase(&m_db);
        st.setTransaction(&m_tr);
        st.setSql(sql);
        st.execQuery();
        QVector<QVariant> r;
        if (!st.eof())
            for (int i = 0; i < st.fieldCount(); ++i)
                r << st.value(i);
        st.close();
        return r;
    }

    OrderKey key(const char* dir, int skip = 0)
    {
        const auto r = row(QStringLiteral("select first 1 skip %2 NAME_STUDENT, SEC_NAME_STUDENT, "
                                          "BIRTH_DATE, ID from TBL_STUDENTS order by NAME_STUDENT "
                                          "%1, SEC_NAME_STUDENT %1, BIRTH_DATE %1, ID %1")
                               .arg(QLatin1String(dir))
                               .arg(skip));
        return {r.value(0), r.value(1), r.value(2), r.value(3).toInt()};
    }

    // Reads the first rows of sql as the program's grid would show them; ms, prepare included.
    double fetch(const QString& sql, int rows)
    {
        QElapsedTimer t;
        t.start();
        SqlStatement st;
        st.setDatabase(&m_db);
        st.setTransaction(&m_tr);
        st.setSql(sql);
        int n = 0;
        for (st.execQuery(); !st.eof() && n < rows; st.next())
            ++n;
        st.close();
        return double(t.nsecsElapsed()) / 1e6;
    }

    void exec(const QString& sql)
    {
        Transaction w;
        w.setDatabase(&m_db);
        w.setParams({QStringLiteral("write"), QStringLiteral("read_committed"),
                     QStringLiteral("rec_version"), QStringLiteral("wait")});
        w.start();
        SqlStatement st;
        st.setDatabase(&m_db);
        st.setTransaction(&w);
        st.setSql(sql);
        st.execQuery();
        st.close();
        w.commit();
    }

  private:
    Database m_db;
    Transaction m_tr;
};

// The student list's statement as the program sends it, parameters written in, for the raw
// fetch and isql-fb: the state an action ends in.
QString listSql(int faculty = 0, const QString& name = QString(), const QString& order = {})
{
    QString sql = QString::fromUtf8(Statements::kSQLStudentsSelect);
    sql.replace(QStringLiteral(":FACULTY_ID"), QString::number(faculty));
    sql.replace(QStringLiteral(":COUNTRY_ID"), QStringLiteral("0"));
    sql.replace(QStringLiteral(":ID_COURSE"), QStringLiteral("-1"));
    const qsizetype cut = sql.lastIndexOf(QStringLiteral("ORDER BY"));
    QString head = sql.left(cut).trimmed();
    if (!name.isEmpty()) {
        QString cond = QString::fromUtf8(Statements::kByNameCondition);
        cond.replace(QStringLiteral(":FIND_NAME"), QLatin1Char('\'') + name + QLatin1Char('\''));
        head += QStringLiteral("\nand (") + cond + QLatin1Char(')');
    }
    return head + QStringLiteral("\n\nORDER BY ") + (order.isEmpty() ? sql.mid(cut + 9) : order);
}

// isql-fb running the statement for the first rows: wall time, its process start included.
double isqlRun(const QString& location, const QString& sql, int rows)
{
    QTemporaryFile script(QDir::tempPath() + QStringLiteral("/bench-screen-XXXXXX.sql"));
    if (!script.open())
        throw DbError(QStringLiteral("Cannot write an isql script"));
    script.write(
        Cp1251::encode(QStringLiteral("SET ROWCOUNT %1;\n%2;\nQUIT;\n").arg(rows).arg(sql)));
    script.close();
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral("isql-fb"),
            {QStringLiteral("-q"), QStringLiteral("-ch"), QStringLiteral("WIN1251"),
             QStringLiteral("-user"), qEnvironmentVariable("ISC_USER", QStringLiteral("SYSDBA")),
             QStringLiteral("-i"), script.fileName(), location});
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        throw DbError(QStringLiteral("isql-fb failed: ") +
                      QString::fromLocal8Bit(p.readAllStandardError()));
    return double(t.nsecsElapsed()) / 1e6;
}

// ---------------------------------------------------------------------------------------------

class Bench
{
  public:
    Bench(const Options& o, const QString& appDir, const QString& location,
          const QString& directLocation)
        : m_o(o), m_appDir(appDir), m_location(location),
          m_probe(std::make_unique<Probe>(directLocation)), m_direct(directLocation)
    {
        m_timer.install();
        if (o.serverPort > 0)
            m_relay = std::make_unique<TcpRelay>(o.serverPort, o.delayMs);
        m_probe->exec(QStringLiteral("delete from TBL_STUDENTS where FAMILY_STUDENT = '%1'")
                          .arg(kBenchSurname));
        m_first = m_probe->key("asc");
        m_last = m_probe->key("desc");
    }

    ~Bench() { finish(); }

    // Lets go of the file, runs isql-fb for the figures that have a reference and prints them.
    void finish()
    {
        if (!m_probe)
            return;
        m_windows.reset();
        try {
            m_probe->exec(QStringLiteral("delete from TBL_STUDENTS where FAMILY_STUDENT = '%1'")
                              .arg(kBenchSurname));
        } catch (const DbError&) {
        }
        m_probe.reset();
        // The engine in this process opens the file for itself: isql-fb gets in only now.
        for (auto& [o, sql] : m_pending) {
            if (!sql.isEmpty()) {
                const int rows = o.value(QStringLiteral("ref_rows")).toInt();
                std::vector<double> isql;
                isqlRun(m_direct, sql, rows);
                for (int r = 0; r < std::max(m_o.runs, 5); ++r)
                    isql.push_back(isqlRun(m_direct, sql, rows));
                o[QStringLiteral("isql_ms")] = std::round(median(isql) * 10) / 10;
            }
            printJson(o);
        }
        m_pending.clear();
    }

    void runAll();
    void runMemory();

  private:
    // The program, as app/main.cpp makes it (the second's wait left out). fromTop: the stored
    // student is cleared first, so the list opens on its first row.
    void openWindows(bool fromTop = false)
    {
        if (m_relay) {
            TmdData params(m_appDir);
            params.saveLocalSetting(Settings::DatabaseLocation,
                                    QStringLiteral("127.0.0.1/%1:%2")
                                        .arg(m_relay->port())
                                        .arg(m_location.section(QLatin1Char(':'), -1)));
        }
        if (fromTop) {
            TmdData md(m_appDir);
            md.connectAndStart();
            md.saveSetting(Settings::SelectedStudent, QStringLiteral("0"));
        }
        m_windows = std::make_unique<AppWindows>(m_appDir, QStringLiteral("BENCH"));
        TfrmMain* main = m_windows->main();
        main->resize(1280, 800);
        main->show();
    }
    TfrmMain* main() const { return m_windows->main(); }
    Dataset* students() const { return m_windows->data()->SQLStudents; }
    QTableView* grid() const { return main()->DBGridStudents->view(); }
    int currentId() const { return students()->value(QStringLiteral("ID")).toInt(); }
    OrderKey currentKey() const
    {
        Dataset* s = students();
        return {s->value(QStringLiteral("NAME_STUDENT")),
                s->value(QStringLiteral("SEC_NAME_STUDENT")),
                s->value(QStringLiteral("BIRTH_DATE")), currentId()};
    }
    int screenRows() const
    {
        const int h = std::max(1, grid()->verticalHeader()->defaultSectionSize());
        return std::max(1, grid()->viewport()->height() / h);
    }
    // The texts of a column in the rows on screen, top down.
    QStringList visibleColumn(int column) const
    {
        QStringList out;
        QTableView* v = grid();
        const int rowHeight = std::max(1, v->verticalHeader()->defaultSectionSize());
        for (int y = rowHeight / 2; y < v->viewport()->height(); y += rowHeight) {
            const QModelIndex i = v->indexAt(QPoint(2, y));
            if (!i.isValid())
                break;
            out << v->model()->index(i.row(), column).data().toString();
        }
        return out;
    }
    static bool ordered(const QStringList& texts, bool descending)
    {
        if (texts.size() < 2)
            return false;
        for (int i = 1; i < texts.size(); ++i) {
            const int c = QString::compare(texts[i - 1], texts[i]);
            if (descending ? c < 0 : c > 0)
                return false;
        }
        return true;
    }

    struct Run
    {
        double ms = kTimedOut;
        TcpRelay::Counts traffic;
    };
    // One timed action: input() posts the events, condition() says the result is there; then()
    // runs right after the frame (inside a dialog's loop when one is up) to close what it
    // opened. startAt: the clock starts at this timer's timeout instead of at the input.
    Run measure(const std::function<void()>& input, const std::function<bool()>& condition,
                const std::function<void()>& then = {}, int timeoutMs = 0,
                QTimer* startAt = nullptr);

    // Median of the runs, with the reference statement (first screenful) beside it.
    void report(const QString& action, const std::vector<Run>& runs, const QString& refSql,
                const QJsonObject& extra = {});
    std::vector<Run> repeat(const std::function<Run()>& one, int runs);

    void startUps();
    void addStudent();
    void saveStudent();
    void keys();
    void filter();
    void nameSearch();
    void sort();

    Options m_o;
    QString m_appDir;
    QString m_location;
    std::unique_ptr<Probe> m_probe;
    // Figures waiting for isql-fb, which runs once the program has let go of the file.
    std::vector<std::pair<QJsonObject, QString>> m_pending;
    QString m_direct;
    FrameTimer m_timer;
    std::unique_ptr<TcpRelay> m_relay;
    std::unique_ptr<AppWindows> m_windows;
    OrderKey m_first, m_last;
    double m_warmMs = kTimedOut;
};

Bench::Run Bench::measure(const std::function<void()>& input,
                          const std::function<bool()>& condition, const std::function<void()>& then,
                          int timeoutMs, QTimer* startAt)
{
    Run run;
    QEventLoop loop;
    bool finished = false;
    bool reported = false;
    const TcpRelay::Counts before = m_relay ? m_relay->counts() : TcpRelay::Counts{};
    m_timer.arm(
        condition,
        [&](double ms) {
            run.ms = ms;
            if (m_relay)
                run.traffic = m_relay->counts() - before;
            finished = true;
            reported = true;
            if (then)
                then();
            loop.quit();
        },
        startAt);
    // A build that never gets there is measured as over the limit, its dialogs closed.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, &loop, [&] {
        m_timer.disarm();
        finished = true;
        for (int guard = 0; guard < 8 && QApplication::activeModalWidget(); ++guard)
            QApplication::activeModalWidget()->close();
        loop.quit();
    });
    watchdog.start(timeoutMs > 0 ? timeoutMs : m_o.timeoutMs);
    input();
    if (!finished)
        loop.exec();
    watchdog.stop();
    // then() may have armed the timer anew; only a run that never got there is disarmed here.
    if (!reported)
        m_timer.disarm();
    // The payments follow the current student after their delay; let that pass untimed.
    wait(400);
    return run;
}

std::vector<Bench::Run> Bench::repeat(const std::function<Run()>& one, int runs)
{
    std::vector<Run> out;
    // Warm: statements prepared, pages cached. The first run on a file just made can meet the
    // engine's own work on it, so a warm run over the limit is tried once more, timed. Its time
    // is kept: a build that reads the whole list once per list pays it here.
    m_warmMs = one().ms;
    for (int r = 0; r < runs; ++r) {
        out.push_back(one());
        // Once over the limit, the others would be too: no need to wait for each.
        if (out.back().ms < 0)
            break;
    }
    return out;
}

void Bench::report(const QString& action, const std::vector<Run>& runs, const QString& refSql,
                   const QJsonObject& extra)
{
    std::vector<double> ms, up, down, trips;
    QJsonArray all;
    for (const Run& r : runs) {
        ms.push_back(r.ms);
        up.push_back(double(r.traffic.toServer));
        down.push_back(double(r.traffic.toClient));
        trips.push_back(double(r.traffic.roundTrips));
        all.append(r.ms < 0 ? QJsonValue() : QJsonValue(std::round(r.ms * 10) / 10));
    }
    QJsonObject o = extra;
    o[QStringLiteral("action")] = action;
    o[QStringLiteral("size")] = m_o.size;
    const double m = median(ms);
    o[QStringLiteral("ms")] = m < 0 ? QJsonValue() : QJsonValue(std::round(m * 10) / 10);
    o[QStringLiteral("timed_out")] = m < 0;
    o[QStringLiteral("timeout_ms")] = m_o.timeoutMs;
    o[QStringLiteral("runs")] = all;
    o[QStringLiteral("warm_ms")] =
        m_warmMs < 0 ? QJsonValue() : QJsonValue(std::round(m_warmMs * 10) / 10);
    m_warmMs = kTimedOut;
    if (m_relay) {
        // Each run's own figures too: the medians above may come from different runs.
        QJsonArray traffic;
        for (const Run& r : runs)
            traffic.append(QJsonArray{double(r.traffic.roundTrips), double(r.traffic.toServer),
                                      double(r.traffic.toClient)});
        o[QStringLiteral("traffic_runs")] = traffic;
        o[QStringLiteral("bytes_to_server")] = median(up);
        o[QStringLiteral("bytes_to_client")] = median(down);
        o[QStringLiteral("round_trips")] = median(trips);
        o[QStringLiteral("delay_ms")] = m_o.delayMs;
    }
    if (!refSql.isEmpty()) {
        const int rows = screenRows();
        std::vector<double> raw;
        m_probe->fetch(refSql, rows);
        for (int r = 0; r < std::max(m_o.runs, 5); ++r)
            raw.push_back(m_probe->fetch(refSql, rows));
        o[QStringLiteral("ref_ms")] = std::round(median(raw) * 100) / 100;
        o[QStringLiteral("ref_rows")] = rows;
        if (m_o.showSql)
            o[QStringLiteral("ref_sql")] = refSql;
    }
    std::fprintf(stderr, "%-50s %9.1f ms (raw %.2f ms)\n", qPrintable(action), m,
                 o.value(QStringLiteral("ref_ms")).toDouble());
    m_pending.emplace_back(o, refSql);
}

// ---------------------------------------------------------------------------------------------

void Bench::startUps()
{
    const int n = m_o.size;
    const struct
    {
        const char* name;
        int skip;
    } places[] = {{"start-up, stored student near the start", n / 100},
                  {"start-up, stored student in the middle", n / 2},
                  {"start-up, stored student near the end", n - n / 100 - 1}};
    for (const auto& place : places) {
        const int id = m_probe->key("asc", place.skip).id;
        auto one = [&] {
            if (!m_windows)
                openWindows();
            m_windows->data()->saveSetting(Settings::SelectedStudent, QString::number(id));
            m_windows.reset();
            wait(50);
            Run run;
            bool finished = false;
            QEventLoop loop;
            const TcpRelay::Counts before = m_relay ? m_relay->counts() : TcpRelay::Counts{};
            m_timer.arm(
                [&] {
                    return m_windows && main() && main()->isVisible() && students()->isOpen() &&
                           currentId() == id;
                },
                [&](double ms) {
                    run.ms = ms;
                    if (m_relay)
                        run.traffic = m_relay->counts() - before;
                    finished = true;
                    loop.quit();
                });
            m_timer.startNow();
            openWindows();
            QTimer::singleShot(m_o.timeoutMs, &loop, [&] {
                m_timer.disarm();
                finished = true;
                std::fprintf(stderr, "start-up: student %d stored, %d current\n", id,
                             m_windows ? currentId() : -1);
                loop.quit();
            });
            if (!finished)
                loop.exec();
            m_timer.disarm();
            wait(400);
            return run;
        };
        report(QString::fromUtf8(place.name), repeat(one, m_o.runs), listSql(),
               {{QStringLiteral("stored_place"), place.skip + 1}});
    }
}

void Bench::addStudent()
{
    TfrmStudentData* card = m_windows->studentCard();
    QWidget* button = main()->ToolBar1->widgetForAction(main()->ActAddStudent);
    auto one = [&] {
        return measure([&] { postClick(button); }, [&] { return card->isVisible(); },
                       [card] { QTimer::singleShot(0, card, &QDialog::reject); });
    };
    report(QStringLiteral("add student (card shown)"), repeat(one, m_o.runs), listSql());
}

void Bench::saveStudent()
{
    TfrmStudentData* card = m_windows->studentCard();
    QWidget* addButton = main()->ToolBar1->widgetForAction(main()->ActAddStudent);
    auto* ok = card->findChild<QPushButton*>(QStringLiteral("sBitBtn1"));
    int counter = 0;
    auto one = [&] {
        Run saved;
        int newId = 0;
        // The card is opened untimed; inside its loop the fields are filled and OK is pressed.
        measure([&] { postClick(addButton); }, [&] { return card->isVisible(); },
                [&] {
                    QTimer::singleShot(0, card, [&] {
                        Dataset* s = students();
                        s->setValue(QStringLiteral("FAMILY_STUDENT"), kBenchSurname);
                        s->setValue(QStringLiteral("NAME_STUDENT"), QStringLiteral("Марина"));
                        s->setValue(QStringLiteral("SEC_NAME_STUDENT"), QStringLiteral("Петровна"));
                        s->setValue(QStringLiteral("BIRTH_DATE"),
                                    QDate(1999, 1, 1).addDays(++counter));
                        newId = currentId();
                        const TcpRelay::Counts before =
                            m_relay ? m_relay->counts() : TcpRelay::Counts{};
                        m_timer.arm(
                            [&] {
                                return !card->isVisible() &&
                                       students()->state() == Dataset::State::Browse && newId > 0 &&
                                       currentId() == newId;
                            },
                            [&, before](double ms) {
                                saved.ms = ms;
                                if (m_relay)
                                    saved.traffic = m_relay->counts() - before;
                            });
                        postClick(ok);
                    });
                });
        // The card's loop has ended with the save; the list's frame may still be due.
        QElapsedTimer t;
        t.start();
        while (saved.ms < 0 && m_timer.armed() && t.elapsed() < m_o.timeoutMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        m_timer.disarm();
        wait(400);
        return saved;
    };
    report(QStringLiteral("save a new student (row shown at its place)"), repeat(one, m_o.runs),
           listSql());
}

void Bench::keys()
{
    QTableView* v = grid();
    auto home = [&] {
        v->setFocus();
        postKey(v, Qt::Key_Home, Qt::ControlModifier);
        wait(400);
    };
    auto end = [&] {
        return measure([&] { postKey(v, Qt::Key_End, Qt::ControlModifier); },
                       [&] { return currentKey().sameRow(m_last); });
    };
    bool lastIdMatches = false;
    auto endRun = [&] {
        home();
        Run r = end();
        lastIdMatches = currentId() == m_last.id;
        return r;
    };
    // The runs first: the flag is what they left.
    const std::vector<Run> endRuns = repeat(endRun, m_o.runs);
    report(QStringLiteral("Ctrl+End (true last row)"), endRuns,
           listSql(0, QString(), QStringLiteral("3 DESC, 4 DESC, 5 DESC")),
           {{QStringLiteral("last_id_matches"), lastIdMatches}});

    auto homeRun = [&] {
        // Away from the top first, untimed.
        postKey(v, Qt::Key_PageDown);
        postKey(v, Qt::Key_PageDown);
        wait(400);
        return measure([&] { postKey(v, Qt::Key_Home, Qt::ControlModifier); },
                       [&] { return currentKey().sameRow(m_first); });
    };
    report(QStringLiteral("Ctrl+Home"), repeat(homeRun, m_o.runs), listSql());

    auto pageRun = [&] {
        home();
        const int from = currentId();
        return measure([&] { postKey(v, Qt::Key_PageDown); }, [&] { return currentId() != from; });
    };
    report(QStringLiteral("PageDown"), repeat(pageRun, m_o.runs), listSql());
}

void Bench::filter()
{
    DbLookupCombo* combo = main()->edtFilterFaculties;
    const int faculty = 3;
    const QString facultyName = m_probe
                                    ->row(QStringLiteral("select NAME_FACULTY from TBL_FACULTIES "
                                                         "where ID = %1")
                                              .arg(faculty))
                                    .value(0)
                                    .toString();
    auto one = [&] {
        main()->sSpeedButton2Click(); // every faculty again, untimed
        wait(400);
        combo->showPopup();
        const int index = combo->findData(faculty);
        combo->view()->setCurrentIndex(combo->model()->index(index, combo->modelColumn()));
        wait(100);
        return measure([&] { postKey(combo->view(), Qt::Key_Return); },
                       [&] {
                           // Every row on screen of that faculty, the current one too.
                           const QStringList shown = visibleColumn(kFacultyColumn);
                           return shown.size() > 1 && shown.count(facultyName) == shown.size() &&
                                  students()->value(QStringLiteral("FACULTY_ID")).toInt() ==
                                      faculty;
                       });
    };
    report(QStringLiteral("filter change (one faculty)"), repeat(one, m_o.runs), listSql(faculty),
           {{QStringLiteral("faculty"), facultyName}});
    main()->sSpeedButton2Click();
    wait(400);
}

void Bench::nameSearch()
{
    QLineEdit* box = main()->edtFindName;
    const QString typed = QStringLiteral("ков");
    auto one = [&] {
        main()->edtFindNameButtonClick(); // the whole list again, untimed
        wait(400);
        box->setFocus();
        return measure(
            [&] {
                for (const QChar c : typed)
                    postKey(box, 0, Qt::NoModifier, QString(c));
            },
            [&] {
                // Every surname on screen has the text; few in the whole list do.
                const QStringList shown = visibleColumn(kSurnameColumn);
                return !shown.isEmpty() &&
                       std::all_of(shown.begin(), shown.end(),
                                   [&](const QString& s) { return s.toLower().contains(typed); });
            },
            {}, 0, main()->TimerFindName);
    };
    report(QStringLiteral("name search (from the search timer's timeout)"), repeat(one, m_o.runs),
           listSql(0, typed), {{QStringLiteral("typed"), typed}});
    main()->edtFindNameButtonClick();
    wait(400);
}

void Bench::sort()
{
    QHeaderView* header = grid()->horizontalHeader();
    const int column = kSurnameColumn;
    // Every click on a title sorts ascending (the program offers no other order), so each
    // round clicks the surname after the first name's title: two sorts, both timed.
    std::vector<Run> asc;
    bool over = false;
    const int nameColumn = kNameColumn;
    auto clickOn = [&](int c) {
        const int x = header->sectionViewportPosition(c) + header->sectionSize(c) / 2;
        postClick(header->viewport(), QPoint(x, header->height() / 2));
    };
    for (int r = 0; r <= m_o.runs; ++r) {
        for (int c : {nameColumn, column}) {
            const Run run = measure([&] { clickOn(c); },
                                    [&] {
                                        return header->isSortIndicatorShown() &&
                                               header->sortIndicatorSection() == c &&
                                               ordered(visibleColumn(c), false);
                                    },
                                    {}, over ? 1000 : m_o.timeoutMs);
            if (r == 0 && run.ms < 0)
                over = true;
            if (r > 0 && !over)
                asc.push_back(run);
        }
    }
    if (over)
        asc = {Run{}};
    report(QStringLiteral("sort by a column title (ascending, the arrow shown)"), asc,
           listSql(0, {}, QStringLiteral("2")));
}

void Bench::runAll()
{
    auto want = [&](const char* group) {
        return m_o.only.isEmpty() || QString::fromLatin1(group).contains(m_o.only);
    };
    if (want("start"))
        startUps();
    // The other figures start from a fresh window on the top of the list: a start-up that
    // walked to the end of the list would leave every row read.
    m_windows.reset();
    openWindows(true);
    wait(500);
    if (want("add"))
        addStudent();
    if (want("save"))
        saveStudent();
    if (want("keys"))
        keys();
    if (want("filter"))
        filter();
    if (want("search"))
        nameSearch();
    if (want("sort"))
        sort();
}

// Memory with the list open and 10,000 rows scrolled through.
void Bench::runMemory()
{
    openWindows(true);
    wait(500);
    QTableView* v = grid();
    v->setFocus();
    const int perPage = std::max(1, screenRows() - 1);
    QElapsedTimer t;
    t.start();
    int moved = 0;
    while (moved < 10000 && t.elapsed() < 4 * m_o.timeoutMs) {
        const int from = currentId();
        postKey(v, Qt::Key_PageDown);
        // The current student follows the key once the grid has handled it.
        QElapsedTimer step;
        step.start();
        while (currentId() == from && step.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (currentId() == from)
            break; // the end of the list
        moved += perPage;
    }
    auto status = [](const char* field) {
        QFile f(QStringLiteral("/proc/self/status"));
        f.open(QIODevice::ReadOnly);
        for (const QByteArray& line : f.readAll().split('\n'))
            if (line.startsWith(field))
                return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toDouble() /
                       1024;
        return 0.0;
    };
    QJsonObject o;
    o[QStringLiteral("action")] = QStringLiteral("memory, list open, 10,000 rows scrolled");
    o[QStringLiteral("size")] = m_o.size;
    o[QStringLiteral("mb")] = std::round(status("VmRSS:") * 10) / 10;
    o[QStringLiteral("hwm_mb")] = std::round(status("VmHWM:") * 10) / 10;
    o[QStringLiteral("rows_scrolled")] = moved;
    o[QStringLiteral("ms")] = double(t.elapsed());
    printJson(o);
}

Options parse(const QStringList& args)
{
    Options o;
    o.cache = ScreenFixture::defaultCache();
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--size"))
            o.size = args[++i].toInt();
        else if (a == QLatin1String("--cache"))
            o.cache = args[++i];
        else if (a == QLatin1String("--runs"))
            o.runs = std::max(1, args[++i].toInt());
        else if (a == QLatin1String("--timeout"))
            o.timeoutMs = std::max(1, args[++i].toInt()) * 1000;
        else if (a == QLatin1String("--regenerate"))
            o.regenerate = true;
        else if (a == QLatin1String("--memory"))
            o.memory = true;
        else if (a == QLatin1String("--server"))
            o.serverPort = args[++i].toInt();
        else if (a == QLatin1String("--delay"))
            o.delayMs = args[++i].toInt();
        else if (a == QLatin1String("--only"))
            o.only = args[++i];
        else if (a == QLatin1String("--prepare-only"))
            o.prepareOnly = true;
        else if (a == QLatin1String("--show-sql"))
            o.showSql = true;
        else
            std::fprintf(stderr, "unknown argument %s\n", qPrintable(a));
    }
    return o;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const Options o = parse(app.arguments());
    try {
        ScreenFixture fixture(o.cache, o.size);
        // In-process, the bench and the program meet in the register's lock folder; isql-fb
        // inherits it. A server's file keeps the engine's default one, which the server uses.
        if (o.serverPort == 0)
            EngineLock::setUpFor(fixture.databasePath());
        // The server holds its file open: it is made or checked beforehand (--prepare-only),
        // while no server has it.
        if (o.serverPort == 0 || o.prepareOnly)
            fixture.ensure(o.regenerate);
        if (o.prepareOnly)
            return 0;
        if (!QFileInfo::exists(fixture.databasePath()))
            throw DbError(QStringLiteral("No register at %1").arg(fixture.databasePath()));
        QString appDir = fixture.folder();
        QString direct = fixture.databasePath();
        if (o.serverPort > 0) {
            // The program's own folder names the server; the file stays where it is.
            appDir = QDir(fixture.folder()).filePath(QStringLiteral("server"));
            QDir().mkpath(appDir);
            direct = QStringLiteral("127.0.0.1/%1:%2").arg(o.serverPort).arg(direct);
        }
        Bench bench(o, appDir, fixture.databasePath(), direct);
        if (o.memory)
            bench.runMemory();
        else
            bench.runAll();
    } catch (const DbError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
