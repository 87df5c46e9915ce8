/*
 * Tries up to ten times, two seconds apart, to connect to the file and count SEC$USERS in a
 * transaction, and returns true on the first success.
 */
#include "SecurityDatabase.h"

#include "db/DatabaseCreator.h"
#include "platform/core/Database.h"
#include "platform/core/DbError.h"
#include "platform/core/SqlStatement.h"
#include "platform/core/Transaction.h"

#include <QThread>

bool waitForSecurityDatabase(const QString& databaseFile)
{
    for (int attempt = 0; attempt < 10; ++attempt) {
        try {
            Database db;
            db.setDatabaseName(databaseFile);
            db.setParams(DatabaseCreator::defaultParams());
            db.connect();
            Transaction tr;
            tr.setDatabase(&db);
            tr.start();
            SqlStatement st;
            st.setDatabase(&db);
            st.setTransaction(&tr);
            st.setSql(QStringLiteral("select count(*) from SEC$USERS"));
            st.execQuery();
            st.close();
            tr.commit();
            return true;
        } catch (const DbError& e) {
            // Only errors whose message contains "incompatible" are retried; any other DbError
            // goes on to the caller.
            if (!e.message().contains(QLatin1String("incompatible")))
                throw;
        }
        // Ten attempts with two seconds between them make the 20 s bound.
        QThread::sleep(2);
    }
    return false;
}
