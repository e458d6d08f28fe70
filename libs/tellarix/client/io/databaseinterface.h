// SPDX-License-Identifier: LGPL-3.0-or-later

#pragma once

#include <tellarix/client/api.h>
#include <tellarix/core/baseobject.h>
#include <tellarix/core/time.h>

#include <QString>
#include <QVariantList>

#include <memory>
#include <string>

class QSqlDatabase;
class QSqlQuery;

namespace Tellarix {
namespace IO {

class ConnectionPool;

/**
 * A connection to an event database: SQLite, PostgreSQL or MariaDB behind one interface.
 *
 * The object may be used from several threads: each gets a connection of its own when it first asks
 * for something, which is closed when the thread ends or the object goes. One query runs at a time
 * in each thread; its rows are read forward only, as text.
 *
 * Addresses: "sqlite:///FOLDER/FILE", "postgresql://USER:PASSWORD@HOST:PORT/DATABASE",
 * "mysql://USER:PASSWORD@HOST:PORT/DATABASE", percent-encoded where needed. The query part may name
 * "socket" (folder of the socket for PostgreSQL, socket file for MariaDB) and "timeout" (seconds
 * for connecting, 10 by default; for SQLite those that a locked file is waited for, 5 by default).
 * With "access=read" nothing is changed in it. See DatabaseAddress to put one together.
 *
 * A connection that was lost is made anew by the next call outside of a transaction. MariaDB's
 * driver fetches the whole result when a query begins; the others fetch it row by row.
 */
class TELLARIX_CLIENT_API DatabaseInterface : public Core::BaseObject
{
public:
    /** Kinds of databases that can be behind the interface. */
    enum class Backend
    {
        SQLite,
        PostgreSQL,
        MariaDB,
    };

    /**
     * Opens the database of an address. Its schema is not looked at; see
     * EventArchive::checkSchema().
     *
     * An SQLite file that isn't there is no error yet, so that it can be made by
     * EventArchive::createSchema(); until then every statement fails.
     *
     * @param error  gets what is wrong, with the address (without its password) and the driver's
     *               text; may be null
     * @return null if the address is none or the database can't be opened
     */
    static Core::SmartPointer<DatabaseInterface> Open(const QString &url, QString *error = nullptr);

    ~DatabaseInterface() override;

    Backend backend() const;
    /** The address without its password, for messages and titles. */
    QString displayUrl() const;
    /** The address in full but for its password, to open the database again. */
    QString address() const;
    /** Whether nothing can be written: the address says so, or it is an SQLite file with a log of
     *  changes in a folder that isn't writable. */
    bool isReadOnly() const;

    /** The name of a column as this database spells it. */
    std::string convertColumnName(const std::string &name) const;
    /** The text of a time to the second ("2024-01-05 10:11:12"), to stand between single quotes in
     *  a statement. Times outside of the years 1 to 9999 are moved to their ends; an invalid one
     *  comes before all. */
    std::string timeToString(Core::Time time) const;
    /** Reads a field's text; an invalid time for null or a text that is no time. */
    Core::Time stringToTime(const char *text) const;

    /** @name Queries
     *  One at a time in each thread; what fails leaves its reason in lastError().
     *  @{ */
    /** Executes a statement that gives rows; false if it can't be executed. Ends the query that
     *  runs. */
    bool beginQuery(const std::string &statement);
    /** Moves to the next row; false at the end of the result and when the connection broke, which
     *  lastError() tells apart. */
    bool fetchRow();
    /** Number of fields of the current row. */
    int fieldCount() const;
    /** Text of a field of the current row, in UTF-8, valid until the next row; null for NULL.
     *  Numbers have as many digits as it takes to read the same value back. */
    const char *field(int index) const;
    /**
     * Reads a field of the current row as a number, as Core::fromString() reads its text, but
     * without making that text where the database hands numbers over: a list of a hundred thousand
     * events has a million of them.
     * @return false, leaving @p value alone, for NULL and for what is no such number
     */
    bool readField(int index, int &value) const;
    bool readField(int index, float &value) const;
    bool readField(int index, double &value) const;
    /** Releases the result. */
    void endQuery();
    /** @} */

    /** Executes a statement that gives no rows. */
    bool execute(const std::string &statement);
    /**
     * Executes a statement with values for its "?". It is prepared once in each thread and kept.
     * Characters that not all databases hold (U+0000) are replaced by U+FFFD.
     * @return the statement with its result, which holds until the same is executed again or the
     *         thread ends, and is to be finished if it gives rows; null on failure
     */
    QSqlQuery *execute(const std::string &statement, const QVariantList &values);

    /** @name Transactions
     *  of the calling thread, for writing; not nested. One whose connection is lost fails in all
     *  that follows, until it is rolled back.
     *  @{ */
    bool beginTransaction();
    bool commit();
    void rollback();
    bool isInTransaction() const;
    /** @} */

    /**
     * Ends the statements that other threads are executing at the moment; each fails as if it were
     * at fault. Connecting isn't ended, it has its timeout. May be called from any thread, and
     * takes as long as connecting if the database is on a server.
     */
    void cancel();

    /** The driver's text for the last failure in the calling thread; empty if there was none. */
    QString lastError() const;

    /** The Qt connection of the calling thread; not to be used in another one, nor kept. Not open
     *  if connecting failed. */
    QSqlDatabase connection();

    /** Makes the file of an SQLite database if there is none; other databases have to be there. */
    bool createFile();

private:
    explicit DatabaseInterface(std::shared_ptr<ConnectionPool> pool);

    std::shared_ptr<ConnectionPool> _pool;
};

using DatabaseInterfacePtr = Core::SmartPointer<DatabaseInterface>;

} // namespace IO
} // namespace Tellarix
