// SPDX-License-Identifier: LGPL-3.0-or-later

#include "fakestream.h"
#include "fulldisk.h"
#include "rowname.h"

#include <tellarix/client/remote/cachefolder.h>
#include <tellarix/client/remote/cachesegment_p.h>

#include <QtTest>

#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

using namespace Tellarix;
using Tellarix::IO::CacheFolder;
using Tellarix::IO::CacheSegment;
using Tellarix::IO::CacheSettings;
using Tellarix::IO::RecordStream;
using Tellarix::IO::RecordStreamPtr;

namespace {
const char *const A = "XX.A..BHZ";
const char *const B = "XX.B.00.BHZ";

// Long ago: nothing comes late there. An hour before midnight, so that records run past it.
Core::Time at(double seconds)
{
    return Core::Time(2020, 1, 1, 23) + Core::TimeSpan(seconds);
}

Core::TimeWindow window(double start, double end)
{
    return {at(start), at(end)};
}

/** Records of 100 samples at 1 Hz, one after the other. */
std::vector<RecordPtr> rowOf(const char *id, int start, int end)
{
    std::vector<RecordPtr> records;
    for (; start < end; start += 100)
        records.push_back(fakeRecord(id, at(start), 100));
    return records;
}

template <typename T>
RecordPtr recordOf(std::vector<T> samples, Core::Time start, double rate, int quality)
{
    return new Record(StreamCodes::FromID(A), start, rate,
                      new TypedArray<T>(static_cast<int>(samples.size()), samples.data()), quality);
}

bool areIdentical(const Record &a, const Record &b)
{
    return a.streamID() == b.streamID() && a.startTime() == b.startTime() &&
           a.samplingFrequency() == b.samplingFrequency() &&
           a.timingQuality() == b.timingQuality() && a.dataType() == b.dataType() &&
           a.sampleCount() == b.sampleCount() &&
           std::memcmp(a.data()->data(), b.data()->data(),
                       size_t(a.sampleCount()) * size_t(a.data()->elementSize())) == 0;
}

} // namespace

class TestCachedStream : public QObject
{
    Q_OBJECT
private:
    using Asks = QVector<std::pair<const char *, Core::TimeWindow>>;

private slots:
    void init()
    {
        _folder.reset(new QTemporaryDir);
        _source = FakeSource::Make("remote");
        _messages.clear();
    }

    void givesBackWhatCame()
    {
        constexpr int Lowest = std::numeric_limits<int>::min();
        constexpr int Highest = std::numeric_limits<int>::max();
        const double nan = std::nan("1");
        _source->records = {
            recordOf<int>({0, Highest, Lowest, -1, 63, -64, 64, Lowest}, at(0), 20, -1),
            recordOf<int>(std::vector<int>(70000, 7), at(0.000001), 1000.0 / 3, 0),
            recordOf<float>({0.0f, -0.0f, float(nan), 1e-40f}, at(1), 99.999999999, 100),
            recordOf<double>({nan, -0.0, 1e300}, at(2), 1, 50),
            recordOf<char>({'h', 'i', '\0'}, at(3), 0, -1),
        };
        const auto first = read({{"XX.A..BHZ", window(0, 3600)}});
        QCOMPARE(first.size(), size_t(5));
        const auto again = read({{"XX.A..BHZ", window(0, 3600)}});
        QCOMPARE(again.size(), size_t(5));
        for (size_t i = 0; i < 5; ++i)
            QVERIFY2(areIdentical(*_source->records[i], *again[i]), QByteArray::number(int(i)));
        QCOMPARE(_source->opened, 1);
        QCOMPARE(_messages, QStringList());
    }

    void asksForWhatIsMissing()
    {
        const char *const all = "XX.*.*.BH?";
        const auto twoHours = window(0, 7200);
        // What is asked for first and then, in seconds what the source is asked for, and records.
        const std::tuple<const char *, Asks, Asks, QStringList, size_t> rows[] = {
            {"hit", {{A, twoHours}}, {{A, window(100, 7200)}}, {}, 71},
            {"miss", {{B, twoHours}}, {{A, twoHours}}, {"XX.A..BHZ 0 7200"}, 72},
            {"behind", {{A, window(0, 3600)}}, {{A, twoHours}}, {"XX.A..BHZ 3600 7200"}, 72},
            // A record of the first visit, which lies over the edge, comes again.
            {"over an edge",
             {{A, window(0, 3650)}},
             {{A, window(0, 5000)}},
             {"XX.A..BHZ 3700 5000"},
             50},
            {"both sides",
             {{A, window(3000, 4000)}},
             {{A, twoHours}},
             {"XX.A..BHZ 0 3000", "XX.A..BHZ 4000 7200"},
             72},
            {"between",
             {{A, window(0, 2000)}, {A, window(5000, 7200)}},
             {{A, twoHours}},
             {"XX.A..BHZ 2000 5000"},
             72},
            {"nothing there", {{A, window(-9000, 7200)}}, {{A, window(-9000, 7200)}}, {}, 72},
            {"no such stream", {{"XX.C..BHZ", twoHours}}, {{"XX.C..BHZ", twoHours}}, {}, 0},
            {"pattern", {{all, twoHours}}, {{all, window(0, 7000)}}, {}, 140},
            {"stream of a pattern", {{all, twoHours}}, {{B, twoHours}}, {}, 72},
            {"more of a pattern",
             {{all, window(0, 3600)}},
             {{all, twoHours}},
             {"XX.*.*.BH? 3600 7200"},
             144},
            {"pattern without streams", {{"YY.*.*.*", twoHours}}, {{"YY.*.*.*", twoHours}}, {}, 0}};
        for (const auto &[name, first, second, asked, count] : rows) {
            const RowName shown(name);
            init();
            _source->records = rowOf(A, 0, 7200);
            const auto others = rowOf(B, 0, 7200);
            _source->records.insert(_source->records.end(), others.begin(), others.end());
            read(first);
            _source->asked.clear();
            QCOMPARE(read(second).size(), count);
            QStringList expected;
            for (const QString &text : asked) {
                const QStringList parts = text.split(' ');
                expected << QStringLiteral("%1 %2 %3")
                                .arg(parts[0])
                                .arg(at(parts[1].toInt()).seconds())
                                .arg(at(parts[2].toInt()).seconds());
            }
            QCOMPARE(_source->asked, expected);
            QCOMPARE(_messages, QStringList());
        }
    }

    void doesNotTrustFaultsAndThePresent()
    {
        _source->records = rowOf(A, 0, 1000);
        _source->fault = "broken off";
        read({{A, window(0, 3600)}});
        // What has come is known, that there is nothing else isn't.
        QCOMPARE(read({{A, window(0, 1000)}}).size(), size_t(10));
        QCOMPARE(_source->opened, 1);
        _source->records = rowOf(A, 0, 3600);
        QCOMPARE(read({{A, window(0, 3600)}}).size(), size_t(36));
        QCOMPARE(_source->opened, 2);

        const Core::Time now = Core::Time::FromUSecs(Core::Time::GMT().seconds() * 1000000);
        const Core::TimeWindow last(now - Core::TimeSpan(7200.0), now);
        _source->records = {fakeRecord(B, last.startTime(), 3000)};
        read({{B, last}});
        _source->records.push_back(fakeRecord(B, now - Core::TimeSpan(3000.0), 3000));
        QCOMPARE(read({{B, last}}).size(), size_t(2));
        QCOMPARE(_source->opened, 4);
        QVERIFY(_source->asked[0].endsWith(QString::number(now.seconds())));
        QCOMPARE(_messages, QStringList("fake: broken off"));
    }

    void passesOnOpenWindowsAndFailures()
    {
        _source->records = rowOf(A, 0, 1000);
        for (int i = 1; i <= 2; ++i) {
            QCOMPARE(read({{A, Core::TimeWindow(at(0), Core::Time())}}).size(), size_t(10));
            QCOMPARE(_source->opened, i);
        }
        read({{A, window(0, 1000)}});
        _source->openError = "no server";
        QCOMPARE(read({{A, window(0, 1000)}}).size(), size_t(10));
        QCOMPARE(read({{A, window(0, 2000)}}).size(), size_t(10));
        QCOMPARE(_messages, QStringList("fake://remote: no server"));
        const RecordStreamPtr stream = made({{A, window(9000, 9900)}});
        QVERIFY(!stream->open());
        QCOMPARE(stream->errorString(), std::string("no server"));
    }

    void forgetsInTime()
    {
        CacheFolder folder(settings(), "fake://remote");
        CacheSegment segment;
        segment.asked = at(0);
        segment.stretches = {{window(0, 100), false}, {window(100, 200), true}};
        QVERIFY(folder.append(A, at(0), segment));
        const auto stretchesAfter = [&](double hours) {
            int count = 0;
            folder.read(A, at(0), at(hours * 3600), true,
                        [&](CacheSegment &found) { count += int(found.stretches.size()); });
            return count;
        };
        QCOMPARE(stretchesAfter(23.9), 2);
        QCOMPARE(stretchesAfter(24.1), 1);
        QCOMPARE(stretchesAfter(30 * 24 - 0.1), 1);
        QCOMPARE(stretchesAfter(30 * 24 + 0.1), 0);
        QCOMPARE(stretchesAfter(-1), 0);
        // The file begins anew.
        const qint64 size = QFileInfo(files().first()).size();
        segment.asked = at(31 * 86400);
        QVERIFY(folder.append(A, at(0), segment));
        QCOMPARE(QFileInfo(files().first()).size(), size);
    }

    void makesRoom()
    {
        CacheSettings most = settings();
        most.mostMB = 0.5;
        CacheFolder folder(most, "fake://remote");
        CacheSegment segment;
        segment.asked = Core::Time::GMT();
        segment.records = QByteArray(100 * 1024, 'x');
        const auto name = [](int i) { return "XX.S" + std::to_string(i) + "..BHZ"; };
        for (int i = 0; i < 8; ++i) {
            QVERIFY(folder.append(name(i), at(i * 86400), segment));
            QFile file(files().filter(QString::fromStdString(name(i))).first());
            QVERIFY(file.open(QIODevice::ReadWrite));
            const int age = i == 7 ? 31 * 86400 : 1000 - i;
            QVERIFY(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-age),
                                     QFileDevice::FileModificationTime));
        }
        // The oldest but for one that is read now.
        folder.read(name(0), at(0), segment.asked, true, [](CacheSegment &) {});
        folder.sweep(segment.asked);
        QStringList left;
        for (const QString &file : files())
            left << QFileInfo(file).fileName().mid(3, 2);
        left.sort();
        QCOMPARE(left, QStringList({"S0", "S4", "S5", "S6"}));
    }

    void fetchesAgainWhatIsDamaged()
    {
        const std::tuple<const char *, double, bool> rows[] = {
            {"begin", 0.0, false},   {"size", 0.003, false}, {"stretches", 0.02, false},
            {"samples", 0.5, false}, {"empty", 0.0, true},   {"cut off", 0.7, true}};
        for (const auto &[name, place, isCut] : rows) {
            const RowName shown(name);
            init();
            _source->records = rowOf(A, 0, 3600);
            read({{A, window(0, 3600)}});
            QFile file(files().first());
            QVERIFY(file.open(QIODevice::ReadWrite));
            const auto offset = qint64(place * double(file.size()));
            if (isCut) {
                file.resize(offset);
            } else {
                file.seek(offset);
                const char byte = file.peek(1)[0];
                file.write(QByteArray(1, char(byte ^ 0x10)));
            }
            file.close();

            QCOMPARE(read({{A, window(0, 3600)}}).size(), size_t(36));
            QCOMPARE(_source->opened, 2);
            QVERIFY(_messages.size() <= 1);
            _messages.clear();
            QCOMPARE(read({{A, window(0, 3600)}}).size(), size_t(36));
            QCOMPARE(_source->opened, 2);
            QCOMPARE(_messages, QStringList());
        }
    }

    void goesOnWithoutAFolder()
    {
        const std::pair<const char *, bool> rows[] = {{"not writable", false}, {"full", true}};
        for (const auto &[name, isFull] : rows) {
            const RowName shown(name);
            init();
            _source->records = rowOf(A, 0, 36000);
            QFile file(_folder->filePath("occupied"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            const FullDisk disk(isFull ? 2000 : 1000000);
            const std::string folder = isFull ? std::string() : file.fileName().toStdString();
            const char *const cause = isFull ? ": File too large" : ": can't be made";
            for (int i = 0; i < 2; ++i)
                QCOMPARE(read({{A, window(0, 36000)}}, folder).size(), size_t(360));
            QCOMPARE(_source->opened, 2);
            QCOMPARE(_messages.size(), 2);
            QVERIFY2(_messages[0].endsWith(cause + QString("; goes on without keeping records")),
                     qPrintable(_messages[0]));
        }
    }

    void sharesFiles()
    {
        const auto append = [this](int writer) {
            CacheFolder folder(settings(), "fake://remote");
            for (int i = 0; i < 50; ++i) {
                CacheSegment segment;
                segment.asked = at(0);
                segment.appendRecord(*fakeRecord(A, at(writer * 10000 + i * 100), 100));
                // One that finds the file held for long gives up.
                for (int tries = 0; tries < 20 && !folder.append(A, at(0), segment);)
                    ++tries;
            }
        };
        std::vector<std::thread> writers;
        for (int writer = 0; writer < 4; ++writer)
            writers.emplace_back(append, writer);
        for (std::thread &writer : writers)
            writer.join();
        std::vector<RecordPtr> records;
        CacheFolder folder(settings(), "fake://remote");
        QVERIFY(folder.read(A, at(0), at(1), true, [&](CacheSegment &segment) {
            QVERIFY(segment.readRecords(StreamCodes::FromID(A), records));
        }));
        QCOMPARE(records.size(), size_t(200));
    }

    void keepsPasswordsOut()
    {
        const std::pair<const char *, QString> rows[] = {
            {"fake://user:secret@host/a@b", "fake://user@host/a@b"},
            {"fake://user:se@cret@host", "fake://user@host"},
            {"fake://user@host:80/a:b", "fake://user@host:80/a:b"},
            {"fake://host:80/a:b@c", "fake://host:80/a:b@c"},
            {"host", "host"}};
        for (const auto &[name, result] : rows) {
            const RowName shown(name);
            init();
            QCOMPARE(QString::fromStdString(IO::withoutPassword(name)), result);
        }
    }

private:
    CacheSettings settings() const
    {
        CacheSettings result;
        result.folder = _folder->path();
        return result;
    }

    QStringList files() const
    {
        QStringList result;
        QDirIterator entries(_folder->path(), {"*.records"}, QDir::Files,
                             QDirIterator::Subdirectories);
        while (entries.hasNext())
            result << entries.next();
        return result;
    }

    RecordStreamPtr made(const Asks &asks, const std::string &folder = std::string())
    {
        const QByteArray path = QUrl::toPercentEncoding(
            folder.empty() ? _folder->path() : QString::fromStdString(folder));
        const RecordStreamPtr stream = RecordStream::Create(
            "cached://?source=fake%3A%2F%2Fremote&folder=" + path.toStdString());
        for (const auto &ask : asks) {
            const QStringList codes = QString(ask.first).split('.');
            stream->addStream(codes[0].toStdString(), codes[1].toStdString(),
                              codes[2].toStdString(), codes[3].toStdString(), ask.second);
        }
        stream->setMessageHandler([this](const IO::StreamMessage &message) {
            _messages << QString::fromStdString(message.text());
        });
        return stream;
    }

    std::vector<RecordPtr> read(const Asks &asks, const std::string &folder = std::string())
    {
        std::vector<RecordPtr> records;
        const RecordStreamPtr stream = made(asks, folder);
        if (!stream->open())
            return records;
        while (const RecordPtr record = stream->next())
            records.push_back(record);
        return records;
    }

    std::unique_ptr<QTemporaryDir> _folder;
    std::shared_ptr<FakeSource> _source;
    QStringList _messages;
};

QTEST_GUILESS_MAIN(TestCachedStream)
#include "tst_cachedstream.moc"
