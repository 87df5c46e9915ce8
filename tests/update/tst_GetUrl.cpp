#include "LoopbackHttpServer.h"

#include "update/Utils.h"

#include <QtTest>

class TestGetUrl : public QObject
{
    Q_OBJECT

  private slots:
    void answerReplacesTarget_data();
    void answerReplacesTarget();
    void transportFailureKeepsTarget_data();
    void transportFailureKeepsTarget();
    void plainHttp10GetWithoutProxy();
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
    GetUrlText(server.baseUrl() + "/list?x=1", text);
    QCOMPARE(text, lines);

    QByteArray data("stale bytes that are longer than any answer here");
    GetUrlData(server.baseUrl() + "/list?x=1", data);
    QCOMPARE(data, reply.body);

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
    GetUrlText(url, text);
    QCOMPARE(text, QStringList{"kept"});

    QByteArray data("kept");
    GetUrlData(url, data);
    QCOMPARE(data, QByteArray("kept"));
}

void TestGetUrl::plainHttp10GetWithoutProxy()
{
    // A proxy named by the environment must not be used: the server is reached directly.
    qputenv("http_proxy", "http://127.0.0.1:9");
    qputenv("HTTP_PROXY", "http://127.0.0.1:9");
    LoopbackHttpServer server;
    server.setReply("/p?operation=VersionList", HttpReply{200, "x=1"});

    QStringList text;
    GetUrlText(server.baseUrl() + "/p?operation=VersionList", text);
    qunsetenv("http_proxy");
    qunsetenv("HTTP_PROXY");

    QCOMPARE(text, QStringList{"x=1"});
    const QList<QByteArray> heads = server.requestHeads();
    QCOMPARE(heads.size(), 1);
    QVERIFY2(heads[0].startsWith("GET /p?operation=VersionList HTTP/1.0\r\n"), heads[0]);
}

QTEST_GUILESS_MAIN(TestGetUrl)
#include "tst_GetUrl.moc"
