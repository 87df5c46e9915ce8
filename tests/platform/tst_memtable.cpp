/*
 * Tests MemTable as an in-memory dataset: typed conversion of the values set on fields, the
 * browse, insert and edit states and how cancel and moving to another row end them, and removal on
 * an empty table. It also covers stable sorting that keeps the current record, the batching of
 * notifications while controls are disabled, and read-only calculated fields. makeFields gives
 * most tests the same three fields, one of them a five-character string. A DatasetModel is
 * attached where a test checks what a view model sees.
 */
#include "platform/core/DatasetModel.h"
#include "platform/core/DbError.h"
#include "platform/core/MemTable.h"

#include <QSignalSpy>
#include <QtTest>

class TestMemTable : public QObject
{
    Q_OBJECT

  private:
    // NUM, NAME and FLAG become columns 0, 1 and 2, the indices that value(row, column) uses.
    static void makeFields(MemTable& t)
    {
        t.addField(QStringLiteral("NUM"), FieldType::Integer);
        t.addField(QStringLiteral("NAME"), FieldType::String, 5);
        t.addField(QStringLiteral("FLAG"), FieldType::Boolean);
    }

  private slots:
    void typedValues_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("input");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("fails");
        // A width of 5 cuts "abcdefgh" to "abcde"; the Cyrillic row keeps five letters too, so the
        // limit counts characters.
        QTest::newRow("long text is cut")
            << "NAME" << QVariant("abcdefgh") << QVariant("abcde") << false;
        QTest::newRow("cyrillic cut")
            << "NAME" << QVariant("Шрифтовой") << QVariant("Шрифт") << false;
        // Empty text becomes null for string and integer fields alike.
        QTest::newRow("empty text is null") << "NAME" << QVariant("") << QVariant() << false;
        // Spaces around a number are ignored.
        QTest::newRow("integer from text") << "NUM" << QVariant(" 42 ") << QVariant(42) << false;
        QTest::newRow("negative integer")
            << "NUM" << QVariant("-16777208") << QVariant(-16777208) << false;
        QTest::newRow("empty integer is null") << "NUM" << QVariant("") << QVariant() << false;
        QTest::newRow("boolean from 1") << "FLAG" << QVariant("1") << QVariant(true) << false;
        QTest::newRow("boolean from int 0") << "FLAG" << QVariant(0) << QVariant(false) << false;
        // Rows that should fail expect a DbError and leave the field null.
        QTest::newRow("bad integer") << "NUM" << QVariant("12a") << QVariant() << true;
        QTest::newRow("bad boolean") << "FLAG" << QVariant("maybe") << QVariant() << true;
    }

    void typedValues()
    {
        QFETCH(QString, field);
        QFETCH(QVariant, input);
        QFETCH(QVariant, stored);
        QFETCH(bool, fails);
        MemTable t;
        makeFields(t);
        t.append();
        if (fails) {
            QVERIFY_THROWS_EXCEPTION(DbError, t.setValue(field, input));
            QVERIFY(t.value(field).isNull());
            return;
        }
        t.setValue(field, input);
        t.post();
        QCOMPARE(t.value(field), stored);
    }

    void appendCancelEditCancel()
    {
        MemTable t;
        makeFields(t);
        DatasetModel model(&t);
        t.append();
        t.setValue(QStringLiteral("NUM"), 1);
        t.post();
        t.append();
        // While inserting, the model already shows the new row; cancel removes it and returns to
        // row 0.
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(t.state(), MemTable::State::Insert);
        t.cancel();
        QCOMPARE(t.recordCount(), 1);
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(t.currentRow(), 0);

        // A set in browse state enters Edit on its own, and cancel restores the posted value 1.
        t.setValue(QStringLiteral("NUM"), 7);
        QCOMPARE(t.state(), MemTable::State::Edit);
        t.cancel();
        QCOMPARE(t.value(QStringLiteral("NUM")), QVariant(1));

        // Moving to another row posts the pending change.
        t.append();
        t.setValue(QStringLiteral("NUM"), 2);
        // The last set wins, so row 1 holds 3 once the move posts it.
        t.setValue(QStringLiteral("NUM"), 3);
        t.setCurrentRow(0);
        QCOMPARE(t.state(), MemTable::State::Browse);
        QCOMPARE(t.value(1, 0), QVariant(3));
    }

    void removeOnEmptyFails()
    {
        MemTable t;
        makeFields(t);
        try {
            t.remove();
            QFAIL("no error");
        } catch (const DbError& e) {
            QCOMPARE(e.message(),
                     QStringLiteral("Cannot perform this operation on an empty dataset"));
        }
    }

    void sortIsStableAndKeepsTheCurrentRecord()
    {
        // Hundreds of rows over a few keys: a sort that is not stable mixes up rows of a key.
        MemTable t;
        makeFields(t);
        const int rows = 300;
        QList<QStringList> byKey(5); // rows with an empty key, then with keys 0..3
        for (int i = 0; i < rows; ++i) {
            // Every seventh row, counting from 0, gets a null key; the rest get 3 - i % 4, which
            // cycles 3, 2, 1, 0. For example, i = 1 gives 2 and i = 7 gives null. A null key goes
            // to bucket 0 and key k to bucket k + 1, so expected is nulls first, then 0 to 3, each
            // in insertion order.
            const QVariant key = i % 7 == 0 ? QVariant() : QVariant(3 - i % 4);
            t.append();
            t.setValue(QStringLiteral("NUM"), key);
            t.setValue(QStringLiteral("NAME"), QString::number(i));
            byKey[key.isNull() ? 0 : key.toInt() + 1] << QString::number(i);
        }
        t.post();
        QStringList expected;
        for (const QStringList& names : byKey)
            expected << names;
        const auto order = [&t] {
            QStringList names;
            for (int i = 0; i < t.recordCount(); ++i)
                names << t.value(i, 1).toString();
            return names;
        };

        // Row 123 holds NAME "123"; after the sort that record is still current even though it
        // moves.
        t.setCurrentRow(123);
        QSignalSpy resets(&t, &MemTable::reset);
        // A sort resets the table exactly once.
        t.sortBy(QStringLiteral("num"));
        QCOMPARE(resets.count(), 1);
        QCOMPARE(order(), expected);
        QCOMPARE(t.asString(QStringLiteral("NAME")), QStringLiteral("123"));
        // Sorted again, equal keys stay as they are; an unknown field changes nothing.
        t.sortBy(QStringLiteral("NUM"));
        QCOMPARE(order(), expected);
        // An unknown field neither throws nor reorders.
        t.sortBy(QStringLiteral("NO_SUCH_FIELD"));
        QCOMPARE(order(), expected);
    }

    void disabledControlsResetOnce()
    {
        MemTable t;
        makeFields(t);
        DatasetModel model(&t);
        for (int i = 0; i < 3; ++i) {
            t.append();
            t.setValue(QStringLiteral("NUM"), i);
        }
        t.post();
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy scroll(&t, &MemTable::afterScroll);
        // While controls are disabled, the three edits and the moves send no dataChanged or
        // afterScroll. enableControls then sends one modelReset and one afterScroll, and the model
        // shows row 2 as 10 + 2 = 12.
        t.disableControls();
        for (int i = 0; i < 3; ++i) {
            t.setCurrentRow(i);
            t.setValue(QStringLiteral("NUM"), 10 + i);
            t.post();
        }
        t.setCurrentRow(1);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(scroll.count(), 0);
        t.enableControls();
        QCOMPARE(reset.count(), 1);
        QCOMPARE(scroll.count(), 1);
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.data(model.index(2, 0), Qt::EditRole), QVariant(12));
    }

    void calculatedField()
    {
        MemTable t;
        t.addField(QStringLiteral("COLOR"), FieldType::Integer);
        // The value comes from a function of the table and the row; it cannot be set, and it sits
        // at index 1 after COLOR.
        t.addCalcField(QStringLiteral("ColorText"), FieldType::String, 1,
                       [](const MemTable&, int) { return QVariant(QString()); });
        t.append();
        t.setValue(QStringLiteral("COLOR"), 255);
        QVERIFY_THROWS_EXCEPTION(DbError, t.setValue(QStringLiteral("ColorText"), "x"));
        QVERIFY(t.isCalculated(1));
        QCOMPARE(t.value(0, 1).toString(), QString());
    }
};

QTEST_GUILESS_MAIN(TestMemTable)
#include "tst_memtable.moc"
