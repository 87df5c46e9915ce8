#include "LoopbackHttpServer.h"

#include "update/Utils.h"

#include <QtTest>

#include <stdexcept>

namespace {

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
    QTest::newRow("LF and lone CR, empty line kept")
        << HttpReply{200, "a\nb\r\rc"} << QStringList{"a", "b", "", "c"};
    QTest::newRow("empty body") << HttpReply{200, ""} << QStringList{};
    QTest::newRow("single-byte text, byte for byte")
        << HttpReply{200, "\xcf\xf0\xe8\xe5\xec=1"}
        << QStringList{QString::fromLatin1("\xcf\xf0\xe8\xe5\xec=1")};
    QTest::newRow("error status is still an answer")
        << HttpReply{500, "<html>\r\n<body>oops</body>\r\n</html>"}
        << QStringList{"<html>", "<body>oops</body>", "</html>"};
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

    QStringList text{"stale", "lines"};
    GetUrlText(server.baseUrl() + "/list?x=1", text, Cap);
    QCOMPARE(text, lines);

    QBuffer data;
    data.open(QIODevice::WriteOnly);
    QVERIFY(GetUrlFile(server.baseUrl() + "/list?x=1", data, Cap));
    QCOMPARE(data.data(), reply.body);

    QCOMPARE(server.targets(), (QList<QByteArray>{"/list?x=1", "/list?x=1"}));
}

void TestGetUrl::transportFailureKeepsTarget_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("connection closed without answer") << int(HttpReply::Drop);
    QTest::newRow("body cut short") << int(HttpReply::CutShort);
    QTest::newRow("nothing listening") << -1;
}

void TestGetUrl::transportFailureKeepsTarget()
{
    QFETCH(int, mode);

    LoopbackHttpServer server;
    HttpReply reply{200, QByteArray(100000, 'x')};
    reply.mode = mode < 0 ? HttpReply::Answer : HttpReply::Mode(mode);
    server.setReply("/f", reply);
    if (mode == HttpReply::Drop)
        server.setFallback(reply);
    const QString url = (mode < 0 ? LoopbackHttpServer::closedPortUrl() : server.baseUrl()) + "/f";

    QStringList text{"kept"};
    GetUrlText(url, text, Cap);
    QCOMPARE(text, QStringList{"kept"});

    QBuffer data;
    data.open(QIODevice::WriteOnly);
    QVERIFY(!GetUrlFile(url, data, Cap));
}

void TestGetUrl::plainHttp10GetWithoutProxy()
{
    // A proxy named by the environment must not be used: the server is reached directly.
    qputenv("http_proxy", "http://127.0.0.1:9");
    qputenv("HTTP_PROXY", "http://127.0.0.1:9");
    LoopbackHttpServer server;
    server.setReply("/p?operation=VersionList", HttpReply{200, "x=1"});

    QStringList text;
    GetUrlText(server.baseUrl() + "/p?operation=VersionList", text, Cap);
    qunsetenv("http_proxy");
    qunsetenv("HTTP_PROXY");

    QCOMPARE(text, QStringList{"x=1"});
    const QList<QByteArray> heads = server.requestHeads();
    QCOMPARE(heads.size(), 1);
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
    QTest::newRow("announced, exactly the cap") << int(HttpReply::Stream) << Cap << true;
    QTest::newRow("no length, exactly the cap") << int(HttpReply::StreamUnannounced) << Cap << true;
}

void TestGetUrl::bodyOverCapRefusedUnread()
{
    QFETCH(int, mode);
    QFETCH(qint64, size);
    QFETCH(bool, accepted);

    LoopbackHttpServer server;
    HttpReply reply{200, {}, {}, HttpReply::Mode(mode), size};
    server.setReply("/big", reply);
    const QString url = server.baseUrl() + "/big";

    QStringList text{"kept"};
    QBuffer data;
    data.open(QIODevice::WriteOnly);
    if (accepted) {
        GetUrlText(url, text, Cap);
        QCOMPARE(text, QStringList{QString(Cap, 'x')});
        QVERIFY(GetUrlFile(url, data, Cap));
        QCOMPARE(data.data(), QByteArray(Cap, 'x'));
        return;
    }
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, GetUrlText(url, text, Cap));
    QCOMPARE(text, QStringList{"kept"});
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, GetUrlFile(url, data, Cap));
    QVERIFY(data.size() <= Cap);
    // The client stopped near the cap: what the server could send is that plus socket buffers.
    QVERIFY2(server.bodyBytesSent() < 32 * Cap, QByteArray::number(server.bodyBytesSent()));
}

QTEST_GUILESS_MAIN(TestGetUrl)
#include "tst_GetUrl.moc"
