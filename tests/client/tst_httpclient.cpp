// SPDX-License-Identifier: LGPL-3.0-or-later

#include "httpserver.h"
#include "rowname.h"

#include <tellarix/client/remote/fdsnaddress.h>
#include <tellarix/client/remote/httpaccounts.h>
#include <tellarix/client/remote/httpclient.h>

#include <tellarix/core/environment.h>

#include <QSslConfiguration>
#include <QTest>

using namespace Tellarix::IO;

namespace {

HttpSettings quick()
{
    HttpSettings settings;
    settings.connectMSecs = 2000;
    settings.silenceMSecs = 300;
    return settings;
}

QByteArray md5(const QByteArray &text)
{
    return QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex();
}

/** A value of an Authorization header. */
QByteArray valueOf(const QByteArray &header, const QByteArray &name)
{
    const int begin = header.indexOf(' ' + name + "=") + name.size() + 2;
    const int end = header.indexOf(',', begin);
    return header.mid(begin, end < 0 ? -1 : end - begin).replace('"', "");
}

/** Whether a digest proves that who sent it knows "secret" as password of "user". */
bool isDigestOfUser(const HttpAsked &asked)
{
    const QByteArray text = asked.header("Authorization");
    const QByteArray count = valueOf(text, "nc");
    return valueOf(text, "username") == "user" && valueOf(text, "uri") == asked.target &&
           valueOf(text, "response") ==
               md5(md5("user:the realm:secret") + ":a1,b2:" + count + ':' +
                   valueOf(text, "cnonce") + ":auth:" + md5(asked.method + ':' + asked.target));
}

} // namespace

class TestHttpClient : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qputenv("XDG_CONFIG_HOME", _folder.path().toLocal8Bit());
        Tellarix::Environment::Instance()->refresh();
    }

    void takesBodies()
    {
        const QByteArray body("0123456789");
        const QByteArray chunks("3\r\n012\r\n7;note=x\r\n3456789\r\n0\r\nTrailer: t\r\n\r\n");
        const QByteArray chunked = HttpReply::head(200, "Transfer-Encoding: chunked\r\n") + chunks;
        const std::pair<const char *, HttpReply> rows[] = {
            {"with length", HttpReply::Of(200, body)},
            {"in chunks", HttpReply{chunked}},
            {"to the end of the connection",
             HttpReply{HttpReply::head(200, "") + body, HttpReply::Close}},
            {"after a note", HttpReply{"HTTP/1.1 100 Continue\r\n\r\n" + chunked}},
            {"of an old server", HttpReply{"HTTP/1.0 200\n\n" + body, HttpReply::Close}}};
        for (const auto &[name, reply] : rows) {
            const RowName shown(name);
            HttpServer server([&](const HttpAsked &) { return reply; });
            HttpClient client(quick());
            for (int i = 0; i < 2; ++i) {
                QByteArray body;
                const auto take = [&](const char *data, qint64 size) {
                    body.append(data, static_cast<int>(size));
                    return true;
                };
                QVERIFY2(client.fetch(HttpRequest(server.url("/x")), take),
                         qPrintable(client.answer().cause));
                QCOMPARE(body, QByteArray("0123456789"));
            }
            QCOMPARE(server.connections(), reply.then == HttpReply::Close ? 2 : 1);
        }
    }

    void tellsWhatIsWrong()
    {
        const QByteArray chunked = HttpReply::head(200, "Transfer-Encoding: chunked\r\n");
        const QByteArray header = QByteArray(1000, 'x') + ": y\r\n";
        const std::tuple<const char *, HttpReply, HttpFailure, QString> rows[] = {
            {"silence", HttpReply{}, HttpFailure::TimedOut, "no answer within 0.3 s"},
            {"stall", HttpReply{chunked + "5\r\n01"}, HttpFailure::TimedOut,
             "no answer within 0.3 s"},
            {"hang up", HttpReply{"", HttpReply::Close}, HttpFailure::Unreachable,
             "connection closed without an answer"},
            {"cut off", HttpReply::CutOff("0123456789", 4), HttpFailure::BrokenOff,
             "broken off after 4 of 10 bytes"},
            {"chunk cut off", HttpReply{chunked + "5\r\n012", HttpReply::Close},
             HttpFailure::BrokenOff, "broken off after 3 bytes"},
            {"no last chunk", HttpReply{chunked + "5\r\n01234\r\n", HttpReply::Close},
             HttpFailure::BrokenOff, "broken off after 5 bytes"},
            {"chunk without length", HttpReply{chunked + "zz\r\n"}, HttpFailure::Garbled,
             "a chunk of the answer has no length"},
            {"negative length", HttpReply{HttpReply::head(200, "Content-Length: -5\r\n")},
             HttpFailure::Garbled, "the length of the answer is no number"},
            {"garbage", HttpReply{"\x01\x02\x03 garbage\n\n"}, HttpFailure::Garbled,
             "the answer is no HTTP"},
            {"endless headers", HttpReply{"HTTP/1.1 200 OK\r\n", HttpReply::Repeat, header},
             HttpFailure::Garbled, "more than 64 kB of headers"},
            {"endless line", HttpReply{"HTTP/1.1 200 ", HttpReply::Repeat, "xxxxxxxxx"},
             HttpFailure::Garbled, "more than 64 kB of headers"},
            {"circle", HttpReply::MovedTo("/x"), HttpFailure::Redirected,
             "sent on to http://HOST/x, after 5 times before"},
            {"to a file", HttpReply::MovedTo("file:///etc/passwd"), HttpFailure::Redirected,
             "sent on to file:///etc/passwd, which is no address of HTTP"},
            {"compressed", HttpReply::Of(200, "x", "Content-Encoding: gzip\r\n"),
             HttpFailure::Garbled, "the answer is compressed, which was not asked for"}};
        for (const auto &[name, reply, failure, cause] : rows) {
            const RowName shown(name);
            HttpServer server([&](const HttpAsked &) { return reply; });
            HttpClient client(quick());
            QElapsedTimer timer;
            timer.start();
            QVERIFY(!client.fetch(HttpRequest(server.url("/x")),
                                  [](const char *, qint64) { return true; }));
            QCOMPARE(client.answer().cause, QString(cause).replace("HOST", server.host()));
            QCOMPARE(client.answer().failure, failure);
            QVERIFY(timer.elapsed() < 2000);
        }
    }

    void sendsWhatIsAsked()
    {
        HttpServer server([](const HttpAsked &asked) {
            if (asked.target.startsWith("/old"))
                return HttpReply::MovedTo("/new%20place?a=b%2Bc");
            return HttpReply::Of(206, asked.body + '.');
        });
        HttpClient client(quick());
        HttpRequest request(server.url("/old"));
        request.method = HttpRequest::Method::Post;
        request.body = "AA BB -- CC";
        request.setRange(10, 19);
        request.setKnown("\"tag\"", "yesterday\r\nEvil: 1");
        QVERIFY(client.open(request));
        QCOMPARE(client.readUpTo(100), QByteArray("AA BB -- CC."));
        request.method = HttpRequest::Method::Head;
        QVERIFY(client.open(request));
        QCOMPARE(client.answer().url, server.url("/new%20place?a=b%2Bc"));

        const QVector<HttpAsked> asked = server.asked();
        QCOMPARE(asked.size(), 4);
        QCOMPARE(server.connections(), 1);
        QCOMPARE(asked[1].method, QByteArray("POST"));
        QCOMPARE(asked[1].target, QByteArray("/new%20place?a=b%2Bc"));
        QCOMPARE(asked[1].header("Host"), server.host().toLatin1());
        QCOMPARE(asked[1].header("Range"), QByteArray("bytes=10-19"));
        QCOMPARE(asked[1].header("If-None-Match"), QByteArray("\"tag\""));
        QVERIFY(asked[1].header("User-Agent").startsWith("Tellarix/"));
        QVERIFY(!asked[1].head.contains("Evil"));
        QCOMPARE(asked[3].method, QByteArray("HEAD"));
    }

    void asksAgainWhereAKeptConnectionIsGone()
    {
        HttpReply reply = HttpReply::Of(200, "x");
        reply.then = HttpReply::Close;
        HttpServer server([&](const HttpAsked &) { return reply; });
        HttpClient client(quick());
        for (int i = 0; i < 3; ++i)
            QVERIFY2(client.open(HttpRequest(server.url("/"))), qPrintable(client.answer().cause));
        QCOMPARE(client.readUpTo(10), QByteArray("x"));
    }

    void logsInWhereAskedTo()
    {
        const QByteArray challenge(
            "WWW-Authenticate: Basic realm=\"x\", Digest realm=\"the realm\", "
            "nonce=\"a1,b2\", qop=\"auth-int, auth\", algorithm=MD5\r\n");
        HttpServer server([&](const HttpAsked &asked) {
            return isDigestOfUser(asked) ? HttpReply::Of(200) : HttpReply::Of(401, "", challenge);
        });
        QUrl url = server.url("/queryauth?net=A");
        url.setUserInfo("user:secret");
        HttpClient client(quick());
        for (int requests : {2, 3}) {
            QVERIFY(client.open(HttpRequest(url)));
            QCOMPARE(client.answer().status, 200);
            QCOMPARE(server.asked().size(), requests);
        }
        QVERIFY(!client.answer().url.toString().contains("secret"));
        url.setUserInfo("user:wrong");
        QVERIFY(client.open(HttpRequest(url)));
        QCOMPARE(client.answer().status, 401);
        QCOMPARE(server.asked().size(), 5);
    }

    void keepsLoginFromOtherServers()
    {
        const auto wants = [](const HttpAsked &) {
            return HttpReply::Of(401, "", "WWW-Authenticate: Basic realm=x\r\n");
        };
        HttpServer other(wants);
        HttpServer server([&](const HttpAsked &asked) {
            return asked.header("Authorization").isEmpty()
                       ? wants(asked)
                       : HttpReply::MovedTo(other.url("/").toEncoded());
        });
        QUrl url = server.url("/");
        url.setUserInfo("user:secret");
        HttpClient client(quick());
        QVERIFY(client.open(HttpRequest(url)));
        QCOMPARE(client.answer().status, 401);
        QCOMPARE(server.asked().last().header("Authorization"),
                 "Basic " + QByteArray("user:secret").toBase64());
        QCOMPARE(other.asked().size(), 1);
        QCOMPARE(other.asked().first().header("Authorization"), QByteArray());
    }

    void takesLoginsFromTheFileOfTheUser()
    {
        const QByteArray challenge("WWW-Authenticate: Digest realm=\"the realm\", "
                                   "nonce=\"a1,b2\", qop=\"auth\"\r\n");
        HttpServer server([&](const HttpAsked &asked) {
            return isDigestOfUser(asked) ? HttpReply::Of(200) : HttpReply::Of(401, "", challenge);
        });
        const HttpServer before(
            [&](const HttpAsked &) { return HttpReply::MovedTo(server.url("/y").toEncoded()); });
        const auto statusOf = [](const QUrl &url) {
            HttpClient client(quick());
            return client.open(HttpRequest(url)) ? client.answer().statusText()
                                                 : client.answer().cause;
        };
        HttpAccounts &accounts = HttpAccounts::Instance();
        QString error;
        QVERIFY2(accounts.set({"127.0.0.1", "user", "wrong"}, &error), qPrintable(error));
        QCOMPARE(statusOf(server.url("/")), QString("401 Reason"));
        QVERIFY(accounts.set({server.host(), "user", "secret"}, &error));
        QVERIFY(accounts.set({"127.0.0.1", "another", "x"}, &error));
        QUrl named = server.url("/");
        named.setUserName("user");
        for (const QUrl &url : {server.url("/"), named, before.url("/x")})
            QCOMPARE(statusOf(url), QString("200 Reason"));
        QVERIFY(before.asked().last().header("Authorization").isEmpty());
        named.setUserName("another");
        QCOMPARE(statusOf(named), QString("401 Reason"));
        FdsnAddress address;
        QVERIFY(address.parse("fdsnws+http://" + server.host()) && address.hasLogin());
        QVERIFY(address.parse("fdsnws+http://localhost:1") && !address.hasLogin());

        QFile file(accounts.file());
        QCOMPARE(file.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
        const QString refused = file.fileName() + ": no login is taken from it, since others than "
                                                  "you can read or write it (chmod 600)";
        // One change follows the other faster than the clock of the file system ticks.
        const QFile::Permissions own = QFile::ReadOwner | QFile::WriteOwner;
        for (int time = 0; time < 5; ++time) {
            QVERIFY(file.setPermissions(own) && accounts.problem().isEmpty());
            QTest::ignoreMessage(QtWarningMsg, qPrintable(refused));
            QVERIFY(file.setPermissions(own | QFile::ReadGroup));
            QCOMPARE(accounts.problem(), refused);
        }
        QCOMPARE(statusOf(server.url("/")), QString("401 Reason (%1)").arg(refused));
        QVERIFY(!accounts.remove(server.host(), "user", &error) && error == refused);
        QVERIFY(file.setPermissions(own) && accounts.remove(server.host(), "user", &error));
        QCOMPARE(accounts.find(server.url("/")).password, QString("wrong"));
        QVERIFY(file.open(QFile::WriteOnly) && file.write("{'logins': 5}") > 0);
        file.close();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not a list of logins"));
        QVERIFY(accounts.find(server.url("/")).isEmpty());
        QVERIFY(!accounts.set({"a", "b", "c"}, &error)); // what can't be read isn't written over
        QVERIFY(file.remove());
    }

    void takesPasswordsFromUrls()
    {
        const QString inner = "fdsnws+https://anna:p%2F%40ss@a.org:8080/base?x=y@z";
        const QString within = "joined://?past=" + QUrl::toPercentEncoding("cached+" + inner) +
                               "&live=seedlink%3A%2F%2Fu%3Ap%40h%3A18000#streams=A.B..*";
        const QString left = QString(inner).remove(":p%2F%40ss");
        const QString leftWithin = "joined://?past=" + QUrl::toPercentEncoding("cached+" + left) +
                                   "&live=seedlink%3A%2F%2Fu%40h%3A18000#streams=A.B..*";
        const QString twice = "cached://?source=";
        const std::pair<QString, QString> rows[] = {
            {inner, left},
            {within, leftWithin},
            {twice + QUrl::toPercentEncoding(within), twice + QUrl::toPercentEncoding(leftWithin)},
            {"joined://?past=archive+http://anna:p%2F%40ss@a.org:8080&live=seedlink://h:1",
             "joined://?past=archive+http://anna@a.org:8080&live=seedlink://h:1"},
            {"https://a.org:8080/?mail=a@b#c:d@e", ""},
            {"postgresql://anna:secret@a.org/b", ""},
            {"archive:///data/a:b@c", ""}};
        for (const auto &[url, expected] : rows) {
            const std::string name = url.toStdString();
            const RowName shown(name.c_str());
            HttpAccounts accounts(_folder.filePath("none.json"));
            QCOMPARE(takePasswords(url, accounts), expected.isEmpty() ? url : expected);
            const HttpAccount account = accounts.find(QUrl("https://anna@A.org:8080"));
            QCOMPARE(account.password, QString(expected.isEmpty() ? "" : "p/@ss"));
            QVERIFY(accounts.find(QUrl("https://a.org")).isEmpty());
        }
    }

    void checksCertificates()
    {
        const HttpCertificate certificate;
        if (certificate.key.isNull())
            QSKIP("no openssl to make a certificate with");
        HttpServer plain([](const HttpAsked &) { return HttpReply::Of(200); });
        HttpServer server(
            [&](const HttpAsked &asked) {
                return asked.target == "/" ? HttpReply::Of(200, QByteArray(1000000, 'x'))
                                           : HttpReply::MovedTo(plain.url("/").toEncoded());
            },
            &certificate);
        HttpClient client(quick());
        QVERIFY(!client.open(HttpRequest(server.url("/"))));
        QCOMPARE(client.answer().failure, HttpFailure::Certificate);
        QVERIFY2(client.answer().cause.contains("self-signed") &&
                     client.answer().cause.contains("localhost"),
                 qPrintable(client.answer().cause));

        const QSslConfiguration before = QSslConfiguration::defaultConfiguration();
        QSslConfiguration trusting = before;
        trusting.addCaCertificate(certificate.certificate);
        QSslConfiguration::setDefaultConfiguration(trusting);
        HttpClient trustful(quick());
        QVERIFY2(trustful.open(HttpRequest(server.url("/"))), qPrintable(trustful.answer().cause));
        QCOMPARE(trustful.readUpTo(2000000).size(), 1000000);
        QVERIFY(!trustful.open(HttpRequest(server.url("/plain"))));
        QCOMPARE(trustful.answer().failure, HttpFailure::Redirected);
        QVERIFY(plain.asked().isEmpty());
        QVERIFY(!client.open(
            HttpRequest(QUrl(server.url("/").toString().replace("localhost", "127.0.0.1")))));
        QCOMPARE(client.answer().failure, HttpFailure::Certificate);
        QSslConfiguration::setDefaultConfiguration(before);
    }

    void shortensBodiesForPeople()
    {
        const std::tuple<const char *, QByteArray, QString> rows[] = {
            {"plain", QByteArray("Error 400:\r\n\r\n  bad\x1b[31m time\n"),
             "Error 400: bad [31m time"},
            {"page",
             QByteArray("\n<!DOCTYPE html><html><head><title>502 Bad\nGateway</title>"
                        "<style>h1 {}</style></head><body><h1>502 Bad Gateway</h1>"
                        "a &lt; b &amp;amp; c<script>x()</script>"),
             "502 Bad Gateway a < b &amp; c"},
            {"page with another title", QByteArray("<html><title>Oops</title><body>No <b>data"),
             "Oops: No data"},
            {"long", QByteArray(1000, 'x'), QString(297, 'x') + "..."},
            {"empty", QByteArray(), ""}};
        for (const auto &[name, body, text] : rows) {
            const RowName shown(name);
            QCOMPARE(httpBodyText(body), text);
        }
    }

private:
    const QTemporaryDir _folder;
};

QTEST_GUILESS_MAIN(TestHttpClient)
#include "tst_httpclient.moc"
