// SPDX-License-Identifier: LGPL-3.0-or-later

#include "client/fdsndata.h"
#include "rowname.h"

#include <tellarix/client/io/recordstream.h>
#include <tellarix/core/records/record.h>

#include <QTemporaryDir>
#include <QTest>

#include <set>

using namespace Tellarix;
using namespace Tellarix::IO;

namespace {

using Answer = std::function<HttpReply(const HttpAsked &asked, int number)>;

const Core::TimeWindow SixHours(Core::Time(2024, 1, 5), Core::TimeSpan(6 * 3600));

/** A, B and C with records of 100 s that lie across the full hours. */
const FdsnData &data()
{
    static const FdsnData all = [] {
        FdsnData made;
        for (const char *id : {"XX.A..BHZ", "XX.B.00.BHZ", "XX.C.00.BHZ"})
            made.add(id, "2024-01-05T00:00:30Z", 215);
        return made;
    }();
    return all;
}

RecordStreamPtr streamOf(const HttpServer &server, const QString &words = QString(),
                         const QString &prefix = QString())
{
    std::string error;
    const RecordStreamPtr stream =
        RecordStream::Create(QString("%1fdsnws+http://%2?pause=0.01&timeout=0.3%3")
                                 .arg(prefix, server.host(), words)
                                 .toStdString(),
                             &error);
    if (!stream)
        qWarning("%s", error.c_str());
    return stream;
}

/** What came of a whole stream. */
struct Outcome
{
    std::multiset<std::string> records; /**< id and start */
    QStringList messages;
    bool inOrder{true}; /**< of the stretches */
};

Outcome readAll(RecordStream &stream)
{
    Outcome outcome;
    stream.setMessageHandler([&](const StreamMessage &message) {
        outcome.messages.append(QString::fromStdString(message.text()));
    });
    if (!stream.open())
        outcome.messages.append(QString::fromStdString(stream.errorString()));
    Core::Time last = SixHours.startTime();
    while (const RecordPtr record = stream.next()) {
        outcome.records.insert(record->streamID() + ' ' + record->startTime().iso());
        outcome.inOrder = outcome.inOrder && record->startTime() > last - Core::TimeSpan(3700);
        last = std::max(last, record->startTime());
    }
    return outcome;
}

Outcome readThree(const HttpServer &server, const QString &words = QString(),
                  const QString &prefix = QString())
{
    const RecordStreamPtr stream = streamOf(server, words, prefix);
    stream->setTimeWindow(SixHours);
    stream->addStream("XX", "A", "", "BHZ");
    stream->addStream("XX", "B", "00", "BHZ");
    stream->addStream("XX", "C", "*", "BH?");
    stream->addStream("XX", "C", "00", "BHZ"); // once more
    return readAll(*stream);
}

bool isLong(const HttpAsked &asked, int seconds)
{
    const QList<QByteArray> words = asked.body.left(asked.body.indexOf('\n')).split(' ');
    return Core::Time::FromString(words[5].toStdString()) -
               Core::Time::FromString(words[4].toStdString()) >
           Core::TimeSpan(seconds);
}

} // namespace

class TestFdsnStream : public QObject
{
    Q_OBJECT

private slots:
    void losesAndDoublesNothing()
    {
        const auto good = [](const HttpAsked &asked, int) { return data().reply(asked); };
        const auto sometimes = [=](const HttpReply &reply) {
            return [=](const HttpAsked &asked, int number) {
                return number % 3 == 0 ? reply : good(asked, number);
            };
        };
        const auto tooLarge = [=](const HttpAsked &asked, int number) {
            return isLong(asked, 1000) ? HttpReply::Of(413) : good(asked, number);
        };
        const auto tooMany = [=](const HttpAsked &asked, int number) {
            return asked.body.count('\n') > 1 ? HttpReply::Of(413) : good(asked, number);
        };
        const auto cutInRecords = [](const HttpAsked &asked, int number) {
            const QByteArray bytes = data().asked(asked.body);
            return number % 2 == 0 ? HttpReply::CutOff(bytes, bytes.size() * 2 / 3 + 100)
                                   : data().reply(asked);
        };
        const auto cutInChunks = [](const HttpAsked &asked, int number) {
            const QByteArray bytes = data().asked(asked.body);
            const QByteArray head = HttpReply::head(200, "Transfer-Encoding: chunked\r\n");
            return number % 2 == 0
                       ? HttpReply{head + "FFFF\r\n" + bytes.left(1500), HttpReply::Close}
                       : data().reply(asked);
        };
        const auto cutWithoutLength = [](const HttpAsked &asked, int number) {
            const QByteArray bytes = data().asked(asked.body);
            return number % 2 == 0
                       ? HttpReply{HttpReply::head(200, "") + bytes.left(1500), HttpReply::Close}
                       : data().reply(asked);
        };
        const std::tuple<const char *, Answer, QString> rows[] = {
            {"one piece", good, "&hours=24&parallel=1"},
            {"many pieces", good, "&hours=0.1&parallel=16"},
            {"overload", sometimes(HttpReply::Of(503)), "&hours=1"},
            {"told to wait",
             sometimes(HttpReply::Of(429, "", "Retry-After: Sun, 06 Nov 1994 08:49:37 GMT\r\n")),
             "&hours=1&pause=30"},
            {"fault", sometimes(HttpReply::Of(500)), "&hours=1"},
            {"bad gateway", sometimes(HttpReply::Of(502, "<html>")), "&hours=1"},
            {"hangs up", sometimes(HttpReply{"", HttpReply::Close}), "&hours=1"},
            {"silent", sometimes(HttpReply{}), "&hours=2"},
            {"too large in time", tooLarge, "&hours=1"},
            {"too many streams", tooMany, "&hours=1"},
            {"cut off in records", cutInRecords, "&hours=1"},
            {"cut off in chunks", cutInChunks, "&hours=1"},
            {"cut off without a length", cutWithoutLength, "&hours=1"}};
        for (const auto &row : rows) {
            const RowName shown(std::get<0>(row));
            const QString words = std::get<2>(row);
            std::atomic<int> number{0};
            HttpServer server(
                [&](const HttpAsked &asked) { return std::get<1>(row)(asked, ++number); });
            const Outcome outcome = readThree(server, words);
            QCOMPARE(outcome.records.size(), size_t(3 * 215));
            QCOMPARE(std::set<std::string>(outcome.records.begin(), outcome.records.end()).size(),
                     size_t(3 * 215));
            QVERIFY(outcome.inOrder || words.startsWith("&hours=2"));
            for (const QString &message : outcome.messages)
                QVERIFY2(message.endsWith("the rest is asked for again"), qPrintable(message));
        }
    }

    /** However many requests come to nothing. */
    void waitsForServerThatGoesAway()
    {
        const HttpReply hangsUp{"", HttpReply::Close};
        const QString given = "has been away for 0 s; given up";
        const std::tuple<const char *, HttpReply, QString, QString, QString> rows[] = {
            {"hangs up", hangsUp, "", "", "is there again after"},
            {"overloaded", HttpReply::Of(503), "", "", "is there again after"},
            {"silent", HttpReply{}, "", "", "is there again after"},
            {"behind a cache", hangsUp, "", "cached+", "is there again after"},
            {"gone for good", hangsUp, "&patience=0.1", "", given}};
        const QTemporaryDir folder;
        qputenv("XDG_CACHE_HOME", folder.path().toLocal8Bit());
        for (const auto &[name, reply, words, prefix, end] : rows) {
            const RowName shown(name);
            const bool isLost = end == given;
            std::atomic<int> number{0};
            HttpServer server([&, &reply = reply](const HttpAsked &asked) {
                ++number;
                return number < 4 || (number > 14 && !isLost) ? data().reply(asked) : reply;
            });
            const Outcome outcome =
                readThree(server, "&tries=3&hours=1&parallel=2&longest-pause=0.05" + words, prefix);
            QCOMPARE(outcome.records.size() == size_t(3 * 215), !isLost);
            QCOMPARE(outcome.messages.size(), 2);
            QVERIFY(outcome.messages[0].endsWith("; waiting for the server"));
            QVERIFY2(outcome.messages[1].contains(end), qPrintable(outcome.messages[1]));
        }
    }

    void doesNotWaitWhereTheRequestIsTheTrouble()
    {
        HttpServer server([](const HttpAsked &asked) {
            return asked.method == "GET" ? HttpReply::Of(200, "1.1")
                   : asked.body.contains("BHZ 2024-01-05T05:00:00.")
                       ? HttpReply{"", HttpReply::Close}
                       : data().reply(asked);
        });
        const Outcome outcome = readThree(server, "&tries=3&hours=1");
        QVERIFY(outcome.records.size() > 500);
        QCOMPARE(outcome.messages.size(), 1);
        QVERIFY(outcome.messages[0].endsWith("without an answer, after 3 tries"));
    }

    void tellsWhatIsWrong()
    {
        const QString piece = "XX.A..BHZ and 2 others from 2024-01-05T00:00:00.000000Z to "
                              "2024-01-05T03:00:00.000000Z: ";
        const std::tuple<const char *, HttpReply, QString> rows[] = {
            {"nothing there", HttpReply::Of(204), ""},
            {"nothing found", HttpReply::Of(404, "no data"), ""},
            {"no such service", HttpReply::Of(404, "<html><title>Not here</title>"),
             piece + "404 Reason: Not here"},
            {"bad request", HttpReply::Of(400, "Error 400\nno such\tquality"),
             piece + "400 Reason: Error 400 no such quality"},
            {"no login", HttpReply::Of(401), "401 Reason, the login failed or none was given"},
            {"restricted", HttpReply::Of(403),
             "XX.A..BHZ from 2024-01-05T00:00:00.000000Z to "
             "2024-01-05T03:00:00.000000Z: 403 Reason, the data are "
             "restricted or the login failed"},
            {"overloaded for good", HttpReply::Of(503, "sleeping"),
             piece + "503 Reason: sleeping, after 3 tries"},
            {"page", HttpReply::Of(200, "<!DOCTYPE html><title>Login</title>Please"),
             piece + "a text instead of data: Login: Please"},
            {"page behind a comment",
             HttpReply::Of(200, "<!-- " + QByteArray(60, '-') + " --><html>Please"),
             piece + "a text instead of data: Please"},
            {"too large for good", HttpReply::Of(413), "413 Reason"},
            {"text", HttpReply::Of(200, "out of order", "Content-Type: text/plain\r\n"),
             piece + "a text instead of data: out of order"},
            {"garbage", HttpReply::Of(200, QByteArray(5000, 'x')),
             piece + "byte 0: 5000 bytes that are no record"},
            {"circle", HttpReply::MovedTo("/x"), "sent on to http://HOST/x, after 5 times before"},
            {"silence", HttpReply{}, "no answer within 0.3 s"},
            {"hangs up", HttpReply{"", HttpReply::Close}, "connection closed without an answer"}};
        for (const auto &[name, reply, message] : rows) {
            const RowName shown(name);
            HttpServer server([&](const HttpAsked &) { return reply; });
            const Outcome outcome = readThree(server, "&tries=3&hours=3&parallel=1");
            QCOMPARE(outcome.records.size(), size_t(0));
            if (message.isEmpty()) {
                QCOMPARE(outcome.messages, QStringList());
                continue;
            }
            QVERIFY(!outcome.messages.isEmpty());
            QCOMPARE(outcome.messages.first(), "fdsnws+http://" + server.host() + ": " +
                                                   QString(message).replace("HOST", server.host()));
        }
    }

    void asksOnlyForWhatIsMissing()
    {
        std::atomic<int> number{0};
        HttpServer server([&](const HttpAsked &asked) {
            const QByteArray bytes = data().asked(asked.body);
            return ++number < 4 ? HttpReply::CutOff(bytes, std::min(bytes.size(), 60 * 512 + 100))
                                : data().reply(asked);
        });
        const RecordStreamPtr stream = streamOf(server);
        stream->addStream("XX", "A", "", "BHZ", SixHours);
        const Outcome outcome = readAll(*stream);
        QCOMPARE(outcome.records.size(), size_t(215));
        QCOMPARE(outcome.messages.size(), 3);
        QCOMPARE(server.asked()[3].body,
                 QByteArray("XX A -- BHZ 2024-01-05T04:57:09.500000 2024-01-05T05:59:59.999999\n"));
    }

    void leavesOutWhatWasNotAskedFor()
    {
        const QByteArray future = seedRecord("XX.B.00.BHZ", Core::Time(2200, 1, 1));
        HttpServer server([&](const HttpAsked &) {
            const QByteArray all = data().asked("XX * * * 2024-01-05 2024-01-06");
            return HttpReply::Of(200, all + future, FdsnData::Type);
        });
        const RecordStreamPtr stream = streamOf(server);
        stream->addStream("XX", "B", "00", "BHZ",
                          Core::TimeWindow(Core::Time(2024, 1, 5, 1), Core::Time(2024, 1, 5, 2)));
        const Outcome outcome = readAll(*stream);
        QCOMPARE(outcome.records.size(), size_t(37));
        QCOMPARE(outcome.messages.size(), 3);
        const char *const told[] = {"sends records of XX.A..BHZ, which were not asked for",
                                    "sends records of XX.C.00.BHZ, which were not asked for",
                                    "the first of 2200-01-01T00:00:00.000000Z"};
        for (int i = 0; i < 3; ++i)
            QVERIFY2(outcome.messages[i].endsWith(told[i]), qPrintable(outcome.messages[i]));
    }

    void deliversBeforeTheBodyEnds()
    {
        HttpServer server([](const HttpAsked &) {
            return HttpReply{HttpReply::head(200, FdsnData::Type), HttpReply::Repeat,
                             data().asked("XX A -- BHZ 2024-01-05 2024-01-06")};
        });
        const RecordStreamPtr stream = streamOf(server);
        stream->addStream("XX", "A", "", "BHZ", SixHours);
        QVERIFY(stream->open());
        for (int i = 0; i < 50000; ++i)
            QVERIFY(stream->next());
        stream->close();
        QVERIFY(!stream->next());
    }

    void refusesWhatItCanNotAsk()
    {
        const QString host = "fdsnws+https://u:secret@host";
        const std::tuple<const char *, QString, QString, Core::TimeWindow, QString> rows[] = {
            {"no host", "fdsnws+http://?a", "A", SixHours,
             "not the address of a web service: fdsnws+https://HOST is wanted"},
            {"unknown word", host + "?quick=1", "A", SixHours,
             "fdsnws+https://host: \"quick=1\" can't be used"},
            {"bad word", host + "/base?parallel=0", "A", SixHours,
             "fdsnws+https://host/base: \"parallel=0\" can't be used"},
            {"no window", host, "A", Core::TimeWindow(),
             "fdsnws+https://host: a time window with both ends is needed"},
            {"open window", host, "A", Core::TimeWindow(Core::Time(2024, 1, 1), Core::Time()),
             "fdsnws+https://host: a time window with both ends is needed"},
            {"empty window", host, "A",
             Core::TimeWindow(Core::Time(2024, 1, 1), Core::Time(2024, 1, 1)),
             "fdsnws+https://host: the time window is empty"},
            {"no stream", host, "", SixHours, "fdsnws+https://host: streams have to be asked for"},
            {"line in a code", host, "A\nXX", SixHours,
             "fdsnws+https://host: no code of a stream: \"A\nXX\""}};
        for (const auto &[name, url, station, window, error] : rows) {
            const RowName shown(name);
            std::string told;
            if (const RecordStreamPtr stream = RecordStream::Create(url.toStdString(), &told)) {
                stream->setTimeWindow(window);
                const bool added =
                    station.isEmpty() || stream->addStream("XX", station.toStdString(), "", "BHZ");
                QVERIFY(!added || !stream->open());
                told = stream->errorString();
            }
            QCOMPARE(QString::fromStdString(told), error);
        }
    }

    void cutsPieces()
    {
        const std::tuple<int, double, int, int> cases[] = {
            {1, 24, 1, 1}, {1, 25, 2, 2}, {2, 24, 2, 4}, {100, 1, 5, 100}, {100, 2.5, 15, 300}};
        for (const auto &[streams, hours, requests, lines] : cases) {
            HttpServer server([](const HttpAsked &) { return HttpReply::Of(204); });
            const RecordStreamPtr stream = streamOf(server);
            stream->setTimeWindow({SixHours.startTime(), Core::TimeSpan(hours * 3600)});
            for (int i = 0; i < streams; ++i)
                stream->addStream("XX", "S" + std::to_string(i), "", "BHZ");
            QVERIFY(readAll(*stream).messages.isEmpty());
            QByteArray bodies;
            for (const HttpAsked &asked : server.asked())
                bodies += asked.body;
            QCOMPARE(server.asked().size(), requests);
            QCOMPARE(bodies.count('\n'), lines);
            QCOMPARE(stream->progress(), 1.0);
        }
    }
};

QTEST_GUILESS_MAIN(TestFdsnStream)
#include "tst_fdsnstream.moc"
