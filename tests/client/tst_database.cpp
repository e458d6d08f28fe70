// SPDX-License-Identifier: LGPL-3.0-or-later

#include "semaphore.h"

#include <client/databasetesting.h>

#include <tellarix/client/io/databaseaddress.h>
#include <tellarix/client/io/databaseschema.h>

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QThread>

#include <atomic>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

using namespace Tellarix;
using namespace DatabaseTesting;

namespace {

/** A statement that gives so many rows of some length. */
std::string longResult(const IO::DatabaseInterface &database, int rows)
{
    const std::string count = std::to_string(rows);
    switch (database.backend()) {
    case IO::DatabaseInterface::Backend::SQLite:
        return "with recursive n(i) as (select 1 union all select i + 1 from n where i < " + count +
               ") select i, 'some text of some length' from n";
    case IO::DatabaseInterface::Backend::PostgreSQL:
        return "select i, repeat('some text', 20) from generate_series(1, " + count + ") as i";
    case IO::DatabaseInterface::Backend::MariaDB:
        break;
    }
    return "with recursive n as (select 1 as i union all select i + 1 from n where i < " + count +
           ") select i, repeat('some text', 20) from n";
}

/** Ends the connection that @p database has in this thread, by another one. */
bool cutConnection(IO::DatabaseInterface &database, IO::DatabaseInterface &other,
                   const QString &connectionId)
{
    if (database.backend() == IO::DatabaseInterface::Backend::MariaDB)
        return other.execute("kill " + connectionId.toStdString());
    return rowsOf(other, "select pg_terminate_backend(" + connectionId.toStdString() + ")") ==
           QStringList("true");
}

QString connectionId(IO::DatabaseInterface &database)
{
    const bool isMariaDB = database.backend() == IO::DatabaseInterface::Backend::MariaDB;
    return rowsOf(database, isMariaDB ? "select connection_id()" : "select pg_backend_pid()")
        .join(',');
}

/** Another user than root for as long as it lives, who may read a folder but not write into it. */
class AsNobody
{
public:
    explicit AsNobody(const QString &folder) : _folder(folder)
    {
        chmod(qPrintable(_folder), 0555);
        become(65534);
    }
    ~AsNobody()
    {
        become(0);
        chmod(qPrintable(_folder), 0755);
    }

private:
    /** Only root can, and needs it: permissions don't hold it back. */
    void become(uid_t user) const
    {
        if (_isRoot && setresuid(user, user, 0) != 0)
            qFatal("no change of user");
    }

    const QString _folder;
    const bool _isRoot{geteuid() == 0};
};

/** What the query plan tells of the time window statement. */
QString planOf(IO::DatabaseInterface &database, Core::Time begin, Core::Time end)
{
    const bool isSQLite = database.backend() == IO::DatabaseInterface::Backend::SQLite;
    return rowsOf(database, (isSQLite ? "explain query plan " : "explain ") +
                                listStatement(database, begin, end))
        .join('\n');
}

} // namespace

class DatabaseTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { warnings = 0; }
    void initTestCase()
    {
        // The drivers warn about connections in use, in other threads or not open.
        former = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext &context, const QString &text) {
                warnings += type == QtWarningMsg && text.contains("QSql");
                former(type, context, text);
            });
    }
    void cleanup() { QCOMPARE(warnings.load(), 0); }

    void readsAddresses()
    {
        const std::pair<const char *, const char *> rows[] = {
            {"", "\"\" is no address of a database: the form of an address is sqlite:///"},
            {"/data/events.db", "\"/data/events.db\" is no address"},
            {"oracle://anna:topsecret@host/db", "\"oracle://anna@host/db\" is no address"},
            {"sqlite://", "\"sqlite://\" is no address of a database: it names no file"},
            {"sqlite:///data/", "\"sqlite:///data/\" is no address of a database: it names no"},
            {"sqlite:///data/a.db?timeout=soon", "\"sqlite:///data/a.db\" is no address of a "
                                                 "database: the timeout is no number"},
            {"postgresql://anna:topsecret@host", "\"postgresql://anna@host\" is no address"},
            {"mysql://anna@host/db?password=topsecret", "\"mysql://anna@host/db\" is no address of "
                                                        "a database: options are timeout="},
            {"mysql://anna@host:port/db", "\"mysql://anna@host/db\" is no address of a database: "},
            // Passwords with characters that end something in an address, or out of place.
            {"mysql://anna:topsecret?a@host/db", "\"mysql://anna@host/db\" is no address"},
            {"mysql://anna:12#topsecret@host/db", "\"mysql://anna@host/db\" is no address"},
            {"mysql://anna:12/topsecret@host/db", "\"mysql://anna@host/db\" is no address"},
            {"mysql://anna:topsecret", "\"mysql://anna\" is no address"},
            {"anna:topsecret@host", "\"anna@host\" is no address"},
            {"postgresql://anna:topsecret@/db?socket=/nowhere&timeout=1",
             "postgresql://anna@/db: "},
            {"mysql://anna:topsecret@localhost/db?socket=/nowhere", "mysql://anna@localhost/db: "},
        };
        for (const auto &[url, message] : rows) {
            QString error;
            QVERIFY(!IO::DatabaseInterface::Open(url, &error));
            QVERIFY2(error.startsWith(message), qPrintable(error));
            QVERIFY2(!error.contains("topsecret"), qPrintable(error));
            QVERIFY2(!error.contains("not loaded"), qPrintable(error));
        }
    }

    void writesAddressesThatReadTheSame()
    {
        for (const char *text :
             {"sqlite:///data/50%25%20of%20all%3F.db?timeout=3&access=read",
              "sqlite://here/a%3Fb.db", "postgresql://anna%40home:topsecret@host:5433/a%20b%2523",
              "postgresql:///db?socket=/run/a%26b%20%25&timeout=7",
              "mysql://%C3%A9:topsecret@[::1]:3307/db?access=read", "mysql://host/db"}) {
            const auto first = IO::DatabaseAddress::Read(text);
            QVERIFY2(first, text);
            const QString written = first->toString();
            QVERIFY2(!(written + first->display()).contains("topsecret"), qPrintable(written));
            const auto second = IO::DatabaseAddress::Read(written);
            QVERIFY2(second, qPrintable(written));
            const auto fields = [](const IO::DatabaseAddress &a) {
                return QVariantList{int(a.backend),
                                    a.database,
                                    a.host,
                                    a.port,
                                    a.user,
                                    a.socket,
                                    a.timeoutSeconds.value_or(0),
                                    a.isReadOnly};
            };
            QCOMPARE(fields(*second), fields(*first));
        }
        const auto file = IO::DatabaseAddress::Read(
            IO::DatabaseAddress::OfFile("/data/50%20?#@:/a.db").toString());
        QCOMPARE(file->database, QString("/data/50%20?#@:/a.db"));
    }

    void tellsWhatIsWrongWithAFile()
    {
        const QTemporaryDir folder;
        const QString url = "sqlite://" + folder.filePath("100%25 a.db");
        QString error;
        const auto database = IO::DatabaseInterface::Open(url, &error);
        QVERIFY(database);
        QVERIFY(!database->beginQuery("select 1"));
        QCOMPARE(database->lastError(), QString("there is no such file"));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList());
        QVERIFY2(IO::EventArchive::createSchema(*database, &error), qPrintable(error));
        QVERIFY(QFileInfo::exists(folder.filePath("100% a.db")));

        QFile other(folder.filePath("other"));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write(QByteArray(4096, 'x'));
        other.close();
        QVERIFY(!IO::DatabaseInterface::Open("sqlite://" + other.fileName(), &error));
        QVERIFY2(error.contains("not a database"), qPrintable(error));
        const Scratch songs("sqlite");
        const auto foreign = songs.open();
        QVERIFY(foreign->createFile() && foreign->execute("create table Songs (title text)"));
        QVERIFY(!IO::EventArchive::ensureSchema(*foreign, &error));
        QCOMPARE(error, foreign->displayUrl() + ": the file is another program's: Songs");
        QCOMPARE(rowsOf(*foreign, "select name from sqlite_master"), QStringList("Songs"));
        const auto nowhere = IO::DatabaseInterface::Open("sqlite:///nowhere/a.db", &error);
        QVERIFY(!IO::EventArchive::createSchema(*nowhere, &error));
        QVERIFY2(error.startsWith("sqlite:///nowhere/a.db: unable to open"), qPrintable(error));
    }

    /** A catalogue on a disc, or in somebody else's folder. */
    void readsFilesInFoldersOfOthers()
    {
        const Scratch scratch("sqlite");
        scratch.openWithTables();
        const QString file = IO::DatabaseAddress::Read(scratch.url())->database;
        const QString folder = QFileInfo(file).path();
        {
            const AsNobody nobody(folder);
            QVERIFY(!QFileInfo(folder).isWritable());
            const auto database = scratch.open();
            QVERIFY(database && database->isReadOnly());
            QCOMPARE(rowsOf(*database, "select count(*) from Event"), QStringList("0"));
            QVERIFY(!database->execute("delete from Event"));
        }
        QFile log(file + "-wal");
        QVERIFY(log.open(QFile::WriteOnly) && log.write("changes") > 0);
        log.close();
        const AsNobody nobody(folder);
        QString error;
        QVERIFY(!IO::DatabaseInterface::Open(scratch.url(), &error));
        QVERIFY2(error.contains("changes are in " + file + "-wal"), qPrintable(error));
    }

    void writesNothingIfToldSo_data() { addBackends(); }
    void writesNothingIfToldSo()
    {
        const Scratch scratch;
        SKIP_WITHOUT_SERVER(scratch);
        QVERIFY(scratch.openWithTables());
        auto address = IO::DatabaseAddress::Read(scratch.url());
        address->isReadOnly = true;
        const QString url = address->toString().replace("tester@", "tester:secret@");
        const auto database = IO::DatabaseInterface::Open(url);
        QVERIFY(database && database->isReadOnly());
        QCOMPARE(rowsOf(*database, "select count(*) from Event"), QStringList("0"));
        QVERIFY(!database->execute("delete from Event"));
        QVERIFY2(database->lastError().contains("read", Qt::CaseInsensitive),
                 qPrintable(database->lastError()));
    }

    void cancelsWhatOtherThreadsExecute_data() { addBackends(); }
    void cancelsWhatOtherThreadsExecute()
    {
        OPEN_WITH_TABLES(database);
        const std::string rows = '(' + longResult(*database, 900) + ')';
        const std::string endless =
            "select count(*) from " + rows + " a, " + rows + " b, " + rows + " c, " + rows + " d";
        Semaphore ended;
        bool hasRun = true;
        QString error;
        QStringList after;
        const std::unique_ptr<QThread> thread(QThread::create([&] {
            hasRun = database->beginQuery(endless);
            error = database->lastError();
            after = rowsOf(*database, "select 7");
            ended.release();
        }));
        thread->start();
        // It may not have begun yet.
        QElapsedTimer clock;
        clock.start();
        do
            database->cancel();
        while (!thread->wait(50) && clock.elapsed() < 20000);
        ended.acquire(1);
        QVERIFY2(!hasRun && !error.isEmpty(), qPrintable(error));
        QCOMPARE(after, QStringList("7"));
    }

    void refusesWrongPasswords_data() { addBackends(); }
    void refusesWrongPasswords()
    {
        const Scratch scratch;
        SKIP_WITHOUT_SERVER(scratch);
        if (scratch.open()->backend() == IO::DatabaseInterface::Backend::SQLite)
            return; // has none
        QString error;
        QVERIFY(!IO::DatabaseInterface::Open(scratch.url("topsecret"), &error));
        QVERIFY2(error.contains("password", Qt::CaseInsensitive), qPrintable(error));
        QVERIFY2(!error.contains("topsecret"), qPrintable(error));
    }

    void checksTheVersionOfTables_data() { addBackends(); }
    void checksTheVersionOfTables()
    {
        const Scratch scratch;
        SKIP_WITHOUT_SERVER(scratch);
        const auto database = scratch.open();
        QVERIFY(database);
        QString error;
        const auto fails = [&](const char *message) {
            return !IO::EventArchive::checkSchema(*database, &error) && error.contains(message);
        };
        QVERIFY2(fails(scratch.url().startsWith("sqlite") ? "no such file" : "no tables of events"),
                 qPrintable(error));
        QVERIFY2(IO::EventArchive::createSchema(*database, &error), qPrintable(error));
        QVERIFY2(IO::EventArchive::checkSchema(*database, &error), qPrintable(error));
        QVERIFY(!IO::EventArchive::createSchema(*database, &error));
        QVERIFY2(error.contains("tables already"), qPrintable(error));
        QVERIFY(database->execute("update SchemaVersion set version = 7"));
        QVERIFY2(fails("are of version 7, this program"), qPrintable(error));
        QVERIFY(database->execute("delete from SchemaVersion"));
        QVERIFY2(fails("no version"), qPrintable(error));
        QVERIFY(database->execute("drop table SchemaVersion"));
        QVERIFY2(fails("no version"), qPrintable(error));
    }

    /** A table of somebody else's stands in the way halfway: what was made before it goes. */
    void makesAllTablesOrNone_data() { addBackends(); }
    void makesAllTablesOrNone()
    {
        const Scratch scratch;
        SKIP_WITHOUT_SERVER(scratch);
        const auto database = scratch.open();
        QVERIFY(database && database->createFile());
        QVERIFY(database->execute("create view FocalMechanism as select 1 as a"));
        QString error;
        QVERIFY(!IO::EventArchive::createSchema(*database, &error));
        QVERIFY2(error.contains("FocalMechanism", Qt::CaseInsensitive), qPrintable(error));
        QVERIFY(database->execute("drop view FocalMechanism"));
        QVERIFY2(IO::EventArchive::createSchema(*database, &error), qPrintable(error));
    }

    void servesManyThreads_data() { addBackends(); }
    void servesManyThreads()
    {
        OPEN_WITH_TABLES(database);
        const int connections = QSqlDatabase::connectionNames().size();
        std::atomic<int> rows{0};
        Semaphore ended;
        const auto work = [&] {
            if (!database->beginQuery(longResult(*database, 500)))
                return;
            while (database->fetchRow())
                rows += database->field(1) != nullptr;
            // The query is left as it is when the thread ends.
        };
        std::vector<std::unique_ptr<QThread>> threads;
        for (int i = 0; i < 4; ++i) {
            threads.emplace_back(QThread::create([&] {
                work();
                ended.release();
            }));
            threads.back()->start();
        }
        std::thread plain(work);
        plain.join();
        for (const auto &thread : threads)
            QVERIFY(thread->wait());
        ended.acquire(4);
        QCOMPARE(rows.load(), 5 * 500);
        QCOMPARE(QSqlDatabase::connectionNames().size(), connections);

        // The object goes in another thread than the one that has used it.
        std::thread last([&] { database.reset(); });
        last.join();
        QCOMPARE(QSqlDatabase::connectionNames().size(), connections - 1);
    }

    void tellsACutConnectionFromTheEnd_data() { addBackends(); }
    void tellsACutConnectionFromTheEnd()
    {
        OPEN_WITH_TABLES(database);
        if (database->backend() == IO::DatabaseInterface::Backend::SQLite)
            return; // has no connection to lose
        const bool isStreamed = database->backend() == IO::DatabaseInterface::Backend::PostgreSQL;
        const auto other = scratch.open();

        constexpr int Rows = 200000;
        QString id = connectionId(*database);
        QVERIFY(database->beginQuery(longResult(*database, isStreamed ? Rows : 900)));
        QVERIFY(database->fetchRow());
        QVERIFY(cutConnection(*database, *other, id));
        int rows = 1;
        while (database->fetchRow())
            ++rows;
        if (isStreamed) {
            QVERIFY2(rows < Rows, qPrintable(QString::number(rows)));
            QVERIFY(!database->lastError().isEmpty());
        } else {
            QCOMPARE(rows, 900);
            QCOMPARE(database->lastError(), QString());
        }
        database->endQuery();

        // It is made anew, except in the middle of a transaction.
        QCOMPARE(rowsOf(*database, "select 2"), QStringList("2"));
        id = connectionId(*database);
        QVERIFY(cutConnection(*database, *other, id));
        QVERIFY(database->beginTransaction());
        IO::EventArchive archive(database);
        DataModel::Event event;
        event.publicID = "event";
        QVERIFY(archive.write(event));
        QVERIFY(cutConnection(*database, *other, connectionId(*database)));
        QVERIFY(!archive.write(event));
        QVERIFY(!database->execute("delete from Event"));
        QVERIFY(!database->commit());
        QVERIFY(!database->lastError().isEmpty());
        database->rollback();
        QCOMPARE(rowsOf(*database, "select count(*) from Event"), QStringList("0"));
        QVERIFY(archive.write(event));
    }

    void waitsSomeTimeForALockedFile()
    {
        const Scratch scratch("sqlite");
        const auto writer = scratch.openWithTables();
        QVERIFY(writer->beginTransaction());
        QVERIFY(writer->execute("delete from Event"));

        QString error;
        const auto other = IO::DatabaseInterface::Open(scratch.url() + "?timeout=1", &error);
        QVERIFY2(other, qPrintable(error));
        QCOMPARE(rowsOf(*other, "select count(*) from Event"), QStringList("0"));
        DataModel::Event event;
        event.publicID = "event";
        IO::EventArchive archive(other);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!archive.write(event, &error));
        QVERIFY2(clock.elapsed() >= 900 && clock.elapsed() < 20000,
                 qPrintable(QString::number(clock.elapsed())));
        QVERIFY2(error.contains("another program is writing"), qPrintable(error));
        writer->rollback();
        QVERIFY2(archive.write(event, &error), qPrintable(error));
    }

    void convertsTimes()
    {
        const Scratch scratch("sqlite");
        const auto database = scratch.open();
        const std::pair<Core::Time, const char *> rows[] = {
            {Core::Time(2024, 1, 5, 10, 11, 12, 999999), "2024-01-05 10:11:12"},
            {Core::Time(1969, 12, 31, 23, 59, 59, 1), "1969-12-31 23:59:59"},
            {Core::Time(365, 7, 21), "0365-07-21 00:00:00"},
            {Core::Time(-50, 1, 1), "0001-01-01 00:00:00"},
            {Core::Time(12024, 1, 1), "9999-12-31 23:59:59"},
            {Core::Time(), "0001-01-01 00:00:00"},
        };
        for (const auto &[time, text] : rows)
            QCOMPARE(database->timeToString(time), std::string(text));
        QCOMPARE(database->stringToTime("2024-02-29 23:59:59"),
                 Core::Time(2024, 2, 29, 23, 59, 59));
        QCOMPARE(database->stringToTime("2024-02-29 23:59:59.25"),
                 Core::Time(2024, 2, 29, 23, 59, 59, 250000));
        for (const char *text : {"", "2023-02-29 00:00:00", "2024-02-29 23-59:59", "now"})
            QVERIFY2(!database->stringToTime(text).valid(), text);
        QVERIFY(!database->stringToTime(nullptr).valid());
    }

    void findsTimeWindowsByTheirIndex_data() { addBackends(); }
    void findsTimeWindowsByTheirIndex()
    {
        OPEN_WITH_TABLES(database);
        IO::EventArchive archive(database);
        const Core::Time begin(2020, 1, 1);
        QVERIFY(database->beginTransaction());
        for (int i = 0; i < 2000; ++i) {
            const std::string id = "event/" + std::to_string(i);
            DataModel::Event event;
            event.publicID = id;
            event.origins = {new DataModel::Origin};
            event.origins[0]->time = begin + Core::TimeSpan(3600 * i, 0);
            event.magnitudes = {new DataModel::Magnitude};
            QString error;
            QVERIFY2(archive.write(event, &error), qPrintable(error));
        }
        QVERIFY(database->commit());
        const bool isMariaDB = database->backend() == IO::DatabaseInterface::Backend::MariaDB;
        const auto analyze = [&](const std::string &what) {
            return isMariaDB ? !rowsOf(*database, "analyze table " + what).isEmpty()
                             : database->execute("analyze");
        };
        const Core::Time window = begin + Core::TimeSpan(86400 * 20, 0);
        const QRegularExpression range(isMariaDB ? "Origin\\|range\\|[^|]*\\|OriginTime\\|"
                                                 : "OriginTime.*time_value *>",
                                       QRegularExpression::CaseInsensitiveOption |
                                           QRegularExpression::DotMatchesEverythingOption);
        for (const bool isAnalyzed : {false, true}) {
            if (isAnalyzed)
                QVERIFY(analyze("PublicObject, Event, EventDescription, Origin, Magnitude"));
            const QString plan = planOf(*database, window, window + Core::TimeSpan(86400, 0));
            QVERIFY2(plan.contains(range), qPrintable(plan));
        }
        QCOMPARE(rowsOf(*database,
                        listStatement(*database, window, window + Core::TimeSpan(86400, 0), true)),
                 QStringList("25"));
    }

private:
    static inline QtMessageHandler former{nullptr};
    static inline std::atomic<int> warnings{0};
};

QTEST_GUILESS_MAIN(DatabaseTest)
#include "tst_database.moc"
