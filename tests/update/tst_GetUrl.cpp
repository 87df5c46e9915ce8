/*
 * Tests GetUrlText and GetUrlFile against a LoopbackHttpServer that answers chosen targets in
 * chosen ways: whole, dropped, cut short, stalled, trickled or streamed to a set size. Each test
 * sets replies per target and points a call at the server's baseUrl, or at a closed port. It then
 * checks the TransferEnd returned, the lines or bytes received, and what the server recorded: the
 * targets asked for, the request heads and the body bytes sent. Text replaces the caller's list
 * only on an answer; transport failures leave it as it was, and over-cap bodies throw. Cancelling
 * and progress reports go through TransferOptions.
 */
#include "LoopbackHttpServer.h"

#include "update/Utils.h"

#include <QtTest>

#include <atomic>
#include <memory>
#include <stdexcept>

// Registered so TransferEnd can be a QTest data column and be compared with QCOMPARE.
Q_DECLARE_METATYPE(TransferEnd)

namespace {

// The size limit given to every call here, 1048576 bytes; the over-cap rows use Cap + 1 and 256
// MiB.
constexpr qint64 Cap = 1024 * 1024;

} // namespace

class TestGetUrl : public QObject
{
    Q_OBJECT

  private slots:
    void answerReplacesTarget_data();
    void answerReplacesTarget();
    void transportFailureKeepsTarget_data();
    void transportFailureKeepsTarget();
    void cancelStopsTransfer_data();
    void cancelStopsTransfer();
    void progressCountsTheBody_data();
    void progressCountsTheBody();
    void plainHttp10GetWithoutProxy();
    void bodyOverCapRefusedUnread_data();
    void bodyOverCapRefusedUnread();
};

void TestGetUrl::answerReplacesTarget_data()
{
    QTest::addColumn<HttpReply>("reply");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("CR LF lines, last one ended")
        << HttpReply{200, "a=1\r\nb=2\r\n"} << QStringList{"a=1", "b=2"};
    // A lone CR ends a line as LF does, so "b\r\rc" gives "b", an empty line, then "c". A final
    // terminator adds no empty line, as the row above gives two lines and not three.
    QTest::newRow("LF and lone CR, empty line kept")
        << HttpReply{200, "a\nb\r\rc"} << QStringList{"a", "b", "", "c"};
    QTest::newRow("empty body") << HttpReply{200, ""} << QStringList{};
    // High bytes must come back as the same Latin-1 characters, one per byte, and must not be
    // decoded as multi-byte text.
    QTest::newRow("single-byte text, byte for byte")
        << HttpReply{200, "\xcf\xf0\xe8\xe5\xec=1"}
        << QStringList{QString::fromLatin1("\xcf\xf0\xe8\xe5\xec=1")};
    // A 500 status still counts as an answer: its body replaces the target like any other.
    QTest::newRow("error status is still an answer")
        << HttpReply{500, "<html>\r\n<body>oops</body>\r\n</html>"}
        << QStringList{"<html>", "<body>oops</body>", "</html>"};
    // /elsewhere is answered with "wrong", so following the Location header would show up as a
    // different body and an extra target.
    QTest::newRow("redirect is not followed")
        << HttpReply{302, "moved", "Location: /elsewhere\r\n"} << QStringList{"moved"};
}

void TestGetUrl::answerReplacesTarget()
{
    QFETCH(HttpReply, reply);
    QFETCH(QStringList, lines);

    LoopbackHttpServer server;
    server.setReply("/list?x=1", reply);
    server.setReply("/elsewhere", HttpReply{200, "wrong"});

    // Filled beforehand so the comparison proves the old lines are replaced, even by an empty
    // list.
    QStringList text{"stale", "lines"};
    GetUrlText(server.baseUrl() + "/list?x=1", text, Cap);
    QCOMPARE(text, lines);

    QBuffer data;
    data.open(QIODevice::WriteOnly);
    QCOMPARE(GetUrlFile(server.baseUrl() + "/list?x=1", data, Cap), TransferEnd::Answered);
    // The file call stores the raw body, with its line endings unchanged.
    QCOMPARE(data.data(), reply.body);

    // Exactly two requests, both to the target asked for: nothing was retried and the redirect was
    // not followed.
    QCOMPARE(server.targets(), (QList<QByteArray>{"/list?x=1", "/list?x=1"}));
}

void TestGetUrl::transportFailureKeepsTarget_data()
{
    // An HttpReply::Mode stored as int; -1 stands for no server at all at that URL.
    QTest::addColumn<int>("mode");
    QTest::addColumn<TransferEnd>("end");
    QTest::newRow("connection closed without answer")
        << int(HttpReply::Drop) << TransferEnd::ConnectionLost;
    QTest::newRow("body cut short") << int(HttpReply::CutShort) << TransferEnd::ConnectionLost;
    // -1 selects closedPortUrl, so the connection itself is refused.
    QTest::newRow("nothing listening") << -1 << TransferEnd::NoConnection;
    // The server accepts and sends nothing; with stallSeconds at 1 the call gives up after about a
    // second.
    QTest::newRow("accepted, then silent") << int(HttpReply::Stall) << TransferEnd::NoAnswer;
}

void TestGetUrl::transportFailureKeepsTarget()
{
    QFETCH(int, mode);
    QFETCH(TransferEnd, end);

    LoopbackHttpServer server;
    // 100000 bytes, so CutShort has room to stop part-way through the body.
    HttpReply reply{200, QByteArray(100000, 'x')};
    reply.mode = mode < 0 ? HttpReply::Answer : HttpReply::Mode(mode);
    server.setReply("/f", reply);
    // For Drop the fallback drops as well, so a request the server does not match to /f is dropped
    // too.
    if (mode == HttpReply::Drop)
        server.setFallback(reply);
    const QString url = (mode < 0 ? LoopbackHttpServer::closedPortUrl() : server.baseUrl()) + "/f";

    TransferOptions options;
    // One silent second counts as no answer, which keeps the Stall row short.
    options.stallSeconds = 1;
    QStringList text{"kept"};
    QCOMPARE(GetUrlText(url, text, Cap, options), end);
    // A failed transfer leaves the text as it was.
    QCOMPARE(text, QStringList{"kept"});

    QBuffer data;
    data.open(QIODevice::WriteOnly);
    QCOMPARE(GetUrlFile(url, data, Cap, options), end);
}

void TestGetUrl::cancelStopsTransfer_data()
{
    QTest::addColumn<HttpReply>("reply");
    // Stall accepts the connection and sends nothing.
    QTest::newRow("silent server") << HttpReply{200, {}, {}, HttpReply::Stall};
    // Trickle sends the 1000-byte body in parts with pauses, so the cancel lands mid-body.
    QTest::newRow("body trickling in")
        << HttpReply{200, QByteArray(1000, 'x'), {}, HttpReply::Trickle, 0, 10, 500};
}

void TestGetUrl::cancelStopsTransfer()
{
    QFETCH(HttpReply, reply);
    LoopbackHttpServer server;
    server.setReply("/f", reply);

    // Far past anything the test waits: only the cancel can end the transfer in time.
    TransferOptions options;
    options.stallSeconds = 600;
    options.totalTimeoutSeconds = 600;
    // Shared with the worker: the test thread sets it while GetUrlFile runs there.
    std::atomic_bool cancel = false;
    options.cancel = &cancel;
    QBuffer data;
    data.open(QIODevice::WriteOnly);
    // Written on the worker and read here after wait; it starts as Answered so only a Cancelled
    // result passes.
    std::atomic<TransferEnd> end = TransferEnd::Answered;
    std::unique_ptr<QThread> worker(
        QThread::create([&] { end = GetUrlFile(server.baseUrl() + "/f", data, Cap, options); }));
    worker->start();
    // Wait until the request reached the server, so the cancel stops a live transfer and not one
    // still connecting.
    QTRY_COMPARE(server.targets().size(), 1);
    QTest::qWait(300);
    cancel = true;
    // Five seconds, far below the 600-second limits above.
    QVERIFY(worker->wait(5000));
    QCOMPARE(end.load(), TransferEnd::Cancelled);
    // Ended before the whole body arrived; the silent server sends no body at all.
    QVERIFY(data.size() < reply.body.size() || reply.body.isEmpty());
}

void TestGetUrl::progressCountsTheBody_data()
{
    QTest::addColumn<HttpReply>("reply");
    QTest::addColumn<qint64>("total");
    const QByteArray body(40000, 'x');
    QTest::newRow("announced, trickled")
        << HttpReply{200, body, {}, HttpReply::Trickle, 0, 8000, 50} << qint64(body.size());
    // StreamUnannounced sends 40000 bytes without announcing a length, so the announced total
    // reported is -1.
    QTest::newRow("not announced")
        << HttpReply{200, {}, {}, HttpReply::StreamUnannounced, qint64(body.size())} << qint64(-1);
}

void TestGetUrl::progressCountsTheBody()
{
    QFETCH(HttpReply, reply);
    QFETCH(qint64, total);
    LoopbackHttpServer server;
    server.setReply("/f", reply);

    QList<QPair<qint64, qint64>> reports;
    TransferOptions options;
    options.progress = [&reports](qint64 received, qint64 announced) {
        reports.append({received, announced});
    };
    QBuffer data;
    data.open(QIODevice::WriteOnly);
    QCOMPARE(GetUrlFile(server.baseUrl() + "/f", data, Cap, options), TransferEnd::Answered);
    QVERIFY(!reports.isEmpty());
    // Received counts grow strictly: no count is reported twice.
    for (qsizetype i = 1; i < reports.size(); ++i)
        QVERIFY(reports[i].first > reports[i - 1].first);
    // The last report counts every byte written to the buffer.
    QCOMPARE(reports.last().first, data.size());
    // The first report may come before the headers; once they are in, the total is theirs.
    QCOMPARE(reports.last().second, total);
    // A trickled body arrives in several parts, so at least three reports show progress during the
    // transfer and not only at its end.
    if (reply.mode == HttpReply::Trickle)
        QVERIFY2(reports.size() >= 3, QByteArray::number(reports.size()));
}

void TestGetUrl::plainHttp10GetWithoutProxy()
{
    // A proxy named by the environment must not be used: the server is reached directly.
    qputenv("http_proxy", "http://127.0.0.1:9");
    // If either variable were used, the request would go to port 9 and the text and head checks
    // would fail.
    qputenv("HTTP_PROXY", "http://127.0.0.1:9");
    LoopbackHttpServer server;
    server.setReply("/p?operation=VersionList", HttpReply{200, "x=1"});

    QStringList text;
    GetUrlText(server.baseUrl() + "/p?operation=VersionList", text, Cap);
    // Unset before the checks, since a failing QCOMPARE returns at once and would leave them set
    // for later tests.
    qunsetenv("http_proxy");
    qunsetenv("HTTP_PROXY");

    QCOMPARE(text, QStringList{"x=1"});
    const QList<QByteArray> heads = server.requestHeads();
    QCOMPARE(heads.size(), 1);
    // The request line keeps the target exactly as given and uses HTTP/1.0.
    QVERIFY2(heads[0].startsWith("GET /p?operation=VersionList HTTP/1.0\r\n"), heads[0]);
}

void TestGetUrl::bodyOverCapRefusedUnread_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("accepted");

    const qint64 huge = qint64(256) * 1024 * 1024;
    QTest::newRow("announced, one byte over") << int(HttpReply::Stream) << Cap + 1 << false;
    QTest::newRow("announced, 256 MiB") << int(HttpReply::Stream) << huge << false;
    QTest::newRow("no length, one byte over")
        << int(HttpReply::StreamUnannounced) << Cap + 1 << false;
    QTest::newRow("no length, 256 MiB") << int(HttpReply::StreamUnannounced) << huge << false;
    // The cap is inclusive: exactly Cap bytes pass and Cap + 1 is refused, with or without an
    // announced length.
    QTest::newRow("announced, exactly the cap") << int(HttpReply::Stream) << Cap << true;
    QTest::newRow("no length, exactly the cap") << int(HttpReply::StreamUnannounced) << Cap << true;
}

void TestGetUrl::bodyOverCapRefusedUnread()
{
    QFETCH(int, mode);
    QFETCH(qint64, size);
    QFETCH(bool, accepted);

    LoopbackHttpServer server;
    // The body stays empty; the size field sets how many bytes the stream modes send, and the
    // accepted rows expect that many 'x' bytes.
    HttpReply reply{200, {}, {}, HttpReply::Mode(mode), size};
    server.setReply("/big", reply);
    const QString url = server.baseUrl() + "/big";

    QStringList text{"kept"};
    QBuffer data;
    data.open(QIODevice::WriteOnly);
    if (accepted) {
        GetUrlText(url, text, Cap);
        // Cap bytes of 'x' with no line break make one line.
        QCOMPARE(text, QStringList{QString(Cap, 'x')});
        QCOMPARE(GetUrlFile(url, data, Cap), TransferEnd::Answered);
        QCOMPARE(data.data(), QByteArray(Cap, 'x'));
        return;
    }
    // Over the cap both calls throw instead of returning a TransferEnd, and the text is not
    // replaced.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, GetUrlText(url, text, Cap));
    QCOMPARE(text, QStringList{"kept"});
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, GetUrlFile(url, data, Cap));
    // The file call may leave part of the body, but never more than the cap.
    QVERIFY(data.size() <= Cap);
    // The client stopped near the cap: what the server could send is that plus socket buffers.
    QVERIFY2(server.bodyBytesSent() < 32 * Cap, QByteArray::number(server.bodyBytesSent()));
}

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestGetUrl)
#include "tst_GetUrl.moc"
