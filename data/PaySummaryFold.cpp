/*
 * Runs the stored procedure P_PAY_SUMS_FOLD once in a transaction of its own and reports whether
 * it committed. Any DbError is logged at info level and becomes false, so it never reaches the
 * caller.
 */
#include "data/PaySummaryFold.h"

#include "platform/core/DbError.h"
#include "platform/core/DbLog.h"
#include "platform/core/SqlStatement.h"
#include "platform/core/Transaction.h"

bool PaySummaryFold::run(Database* db)
{
    Transaction tr;
    tr.setDatabase(db);
    // Snapshot: the fold deletes exactly the delta rows it added up, not one committed since.
    tr.setParams(
        {QStringLiteral("write"), QStringLiteral("isc_tpb_nowait"), QStringLiteral("concurrency")});
    try {
        tr.start();
        SqlStatement st;
        st.setDatabase(db);
        st.setTransaction(&tr);
        st.setSql(QStringLiteral("EXECUTE PROCEDURE P_PAY_SUMS_FOLD"));
        st.execQuery();
        st.close();
        tr.commit();
        return true;
    } catch (const DbError& e) {
        // The error may come from start() itself, and then there is no open transaction to roll
        // back.
        if (tr.active())
            tr.rollback();
        qCInfo(lcDb).noquote() << "payment sums not folded this time -" << e.message();
        return false;
    }
}
