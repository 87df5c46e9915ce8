/*
 * Reads a Firebird message's metadata once into per-column slots holding the type, offsets, byte
 * length and a FieldInfo. It then decodes and encodes columns of raw message buffers at those
 * offsets. Integer columns with a negative scale hold scaled integers and come out as double.
 * Dates and times use the engine's day counts and ten-thousandths of a second. Text goes through
 * Cp1251, and blob columns go through a blob opened on the given attachment and transaction.
 * emptyMessage gives a buffer of the right length with every column null, which encode fills slot
 * by slot.
 */
#include "platform/core/MessageCodec.h"

#include "platform/core/Cp1251.h"
#include "platform/core/FbClient.h"

#include <ibase.h>

#include <QDate>
#include <QDateTime>
#include <cmath>
#include <cstring>

using namespace Firebird;

namespace {

constexpr qint64 kJulianOffset = 2400001; // ISC_DATE 0 is 17 Nov 1858

FieldType typeOf(unsigned sqlType, int subType, int scale)
{
    // An integer type with a negative scale is an exact decimal, so SQL_LONG with scale -2 becomes
    // Bcd. Text blobs (subtype 1) become String. Unrecognised types become Unknown, and decode
    // returns null for them.
    switch (sqlType) {
    case SQL_SHORT:
        return scale < 0 ? FieldType::Bcd : FieldType::SmallInt;
    case SQL_LONG:
        return scale < 0 ? FieldType::Bcd : FieldType::Integer;
    case SQL_INT64:
        return scale < 0 ? FieldType::Bcd : FieldType::LargeInt;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return FieldType::Float;
    case SQL_TYPE_DATE:
        return FieldType::Date;
    case SQL_TYPE_TIME:
        return FieldType::Time;
    case SQL_TIMESTAMP:
        return FieldType::DateTime;
    case SQL_TEXT:
    case SQL_VARYING:
        return FieldType::String;
    case SQL_BLOB:
        return subType == 1 ? FieldType::String : FieldType::Blob;
    case SQL_BOOLEAN:
        return FieldType::Boolean;
    default:
        return FieldType::Unknown;
    }
}

qint64 pow10(int n)
{
    // pow10(2) is 100; any n of 0 or less gives 1.
    qint64 r = 1;
    while (n-- > 0)
        r *= 10;
    return r;
}

template <typename T> T read(const char* p)
{
    // Copied byte-wise because a slot's offset in the buffer need not be aligned for T.
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename T> void write(char* p, T v)
{
    std::memcpy(p, &v, sizeof v);
}

QByteArray readBlob(IAttachment* att, ITransaction* tra, ISC_QUAD id)
{
    if (!att || !tra)
        throw DbError(QStringLiteral("Для чтения большого поля нужна активная транзакция"));
    return FbClient::call([&](ThrowStatusWrapper* st) {
        // Released on the way out when a segment call fails; a successful close frees it.
        FbRef<IBlob> blob(att->openBlob(st, tra, &id, 0, nullptr));
        QByteArray out;
        char buf[16384];
        // RESULT_SEGMENT means the segment was longer than the buffer and its rest comes on the
        // next call. Any other result, such as no more data, ends the loop; errors throw through
        // the status wrapper instead.
        for (;;) {
            unsigned got = 0;
            const int rc = blob->getSegment(st, sizeof buf, buf, &got);
            if (rc == IStatus::RESULT_OK || rc == IStatus::RESULT_SEGMENT)
                out.append(buf, int(got));
            else
                break;
        }
        blob.closeWith([&](IBlob* b) { b->close(st); });
        return out;
    });
}

ISC_QUAD writeBlob(IAttachment* att, ITransaction* tra, const QByteArray& data)
{
    if (!att || !tra)
        throw DbError(QStringLiteral("Для записи большого поля нужна активная транзакция"));
    return FbClient::call([&](ThrowStatusWrapper* st) {
        // createBlob fills the id, which becomes the column value once the blob is closed.
        ISC_QUAD id{};
        FbRef<IBlob> blob(att->createBlob(st, tra, &id, 0, nullptr));
        // Written in pieces: 70000 bytes go as 32768, 32768 and 4464. Empty data yields a blob
        // with no segments.
        for (qsizetype pos = 0; pos < data.size(); pos += 32768) {
            const qsizetype n = std::min<qsizetype>(32768, data.size() - pos);
            blob->putSegment(st, unsigned(n), data.constData() + pos);
        }
        blob.closeWith([&](IBlob* b) { b->close(st); });
        return id;
    });
}

QByteArray textBytes(const QVariant& v)
{
    // Byte arrays pass as they are, and dates use the same dd.MM.yyyy form that encode parses.
    // fits also uses this, so its size check matches what encode writes.
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("dd.MM.yyyy")).toLatin1();
    return Cp1251::encode(v.toString());
}

} // namespace

MessageCodec::MessageCodec(IMessageMetadata* meta)
{
    FbClient::call([&](ThrowStatusWrapper* st) {
        const unsigned n = meta->getCount(st);
        m_slots.resize(n);
        for (unsigned i = 0; i < n; ++i) {
            Slot& s = m_slots[i];
            // The low bit of a type marks a nullable column; clearing it lets the switches compare
            // against the plain SQL_* constants.
            s.sqlType = meta->getType(st, i) & ~1u;
            s.subType = meta->getSubType(st, i);
            s.length = meta->getLength(st, i);
            s.offset = meta->getOffset(st, i);
            s.nullOffset = meta->getNullOffset(st, i);
            s.info.name = QString::fromLatin1(meta->getAlias(st, i)).trimmed();
            s.info.relation = QString::fromLatin1(meta->getRelation(st, i)).trimmed();
            s.info.scale = meta->getScale(st, i);
            s.info.type = typeOf(s.sqlType, s.subType, s.info.scale);
            // Only text columns get a size, taken from the slot's byte length.
            s.info.size = (s.sqlType == SQL_TEXT || s.sqlType == SQL_VARYING) ? int(s.length) : 0;
        }
        m_length = meta->getMessageLength(st);
    });
}

QByteArray MessageCodec::emptyMessage() const
{
    QByteArray msg(int(m_length), '\0');
    for (const Slot& s : m_slots)
        write<short>(msg.data() + s.nullOffset, -1);
    return msg;
}

bool MessageCodec::isNull(const QByteArray& msg, int i) const
{
    // Any nonzero indicator counts as NULL.
    return read<short>(msg.constData() + slot(i).nullOffset) != 0;
}

QVariant MessageCodec::decode(const QByteArray& msg, int i, IAttachment* att,
                              ITransaction* tra) const
{
    const Slot& s = slot(i);
    // Checked first, so the data bytes of a null column are never interpreted.
    if (isNull(msg, i))
        return QVariant();
    const char* p = msg.constData() + s.offset;
    const int scale = s.info.scale;
    auto scaled = [scale](qint64 v) -> QVariant {
        if (scale < 0)
            return double(v) / double(pow10(-scale));
        return v;
    };
    switch (s.sqlType) {
    case SQL_SHORT:
        return scale < 0 ? scaled(read<short>(p)) : QVariant(int(read<short>(p)));
    case SQL_LONG:
        return scale < 0 ? scaled(read<ISC_LONG>(p)) : QVariant(int(read<ISC_LONG>(p)));
    case SQL_INT64:
        return scaled(read<ISC_INT64>(p));
    case SQL_FLOAT:
        return double(read<float>(p));
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return read<double>(p);
    case SQL_TYPE_DATE:
        return QDate::fromJulianDay(read<ISC_DATE>(p) + kJulianOffset);
    case SQL_TYPE_TIME:
        // ISC_TIME counts ten-thousandths of a second; dividing by 10 gives milliseconds and drops
        // the rest.
        return QTime::fromMSecsSinceStartOfDay(int(read<ISC_TIME>(p) / 10));
    case SQL_TIMESTAMP: {
        const QDate d = QDate::fromJulianDay(read<ISC_DATE>(p) + kJulianOffset);
        // A timestamp holds its date in the first 4 bytes and its time in the next 4.
        const QTime t = QTime::fromMSecsSinceStartOfDay(int(read<ISC_TIME>(p + 4) / 10));
        return QDateTime(d, t);
    }
    case SQL_TEXT: {
        // Fixed-width text comes back padded; the padding is not part of the value.
        qsizetype n = s.length;
        while (n > 0 && p[n - 1] == ' ')
            --n;
        return Cp1251::decode(p, n);
    }
    case SQL_VARYING:
        // A 2-byte length precedes the bytes; trailing spaces are kept here, unlike in fixed-width
        // text.
        return Cp1251::decode(p + 2, read<unsigned short>(p));
    case SQL_BOOLEAN:
        return bool(*p);
    case SQL_BLOB: {
        // Read on demand, so decoding a blob column throws when no attachment or transaction is
        // given.
        const QByteArray data = readBlob(att, tra, read<ISC_QUAD>(p));
        if (s.subType == 1)
            return Cp1251::decode(data);
        return data;
    }
    default:
        return QVariant();
    }
}

bool MessageCodec::fits(int i, const QVariant& value) const
{
    const Slot& s = slot(i);
    // Only text slots have a limit; other types and nulls always fit.
    if (value.isNull() || (s.sqlType != SQL_TEXT && s.sqlType != SQL_VARYING))
        return true;
    // Compares encoded bytes with the slot's byte length: an 11-byte value in a 10-byte slot does
    // not fit, and encode would keep 10 bytes.
    return textBytes(value).size() <= qsizetype(s.length);
}

void MessageCodec::encode(QByteArray& msg, int i, const QVariant& value, IAttachment* att,
                          ITransaction* tra) const
{
    const Slot& s = slot(i);
    char* p = msg.data() + s.offset;
    const bool isText = value.typeId() == QMetaType::QString;
    // Empty text is stored as NULL.
    if (value.isNull() || !value.isValid() || (isText && value.toString().isEmpty())) {
        // Only the indicator changes; the slot's data bytes keep whatever they held.
        write<short>(msg.data() + s.nullOffset, -1);
        return;
    }
    write<short>(msg.data() + s.nullOffset, 0);
    const int scale = s.info.scale;
    // The value as the column's scaled integer; one that does not fit is refused, never wrapped.
    auto toScaled = [&](double lowest, double highest) -> qint64 {
        bool ok = false;
        // Text may use a comma as the decimal separator.
        const double d = isText ? value.toString().trimmed().replace(',', '.').toDouble(&ok)
                                : value.toDouble(&ok);
        if (!ok)
            throw DbError(QStringLiteral("'%1' не является числом").arg(value.toString()));
        // Multiplies by ten to the negated scale and rounds half away from zero: "0,125" with
        // scale -2 becomes 12.5, then 13.
        const double x = std::round(d * double(pow10(-scale < 0 ? 0 : -scale)));
        // The lower bound is included and the upper one excluded, so SMALLINT takes -32768 to
        // 32767 and 32768 throws.
        if (!std::isfinite(x) || x < lowest || x >= highest)
            throw DbError(
                QStringLiteral("Число %1 не помещается в поле базы данных").arg(value.toString()));
        return qint64(x);
    };
    switch (s.sqlType) {
    case SQL_SHORT:
        write<short>(p, short(toScaled(-32768.0, 32768.0)));
        break;
    case SQL_LONG:
        write<ISC_LONG>(p, ISC_LONG(toScaled(-2147483648.0, 2147483648.0)));
        break;
    case SQL_INT64:
        // 2^63: the first double beyond the 64-bit range.
        write<ISC_INT64>(p, toScaled(-9223372036854775808.0, 9223372036854775808.0));
        break;
    case SQL_FLOAT:
        write<float>(p, float(value.toDouble()));
        break;
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        write<double>(p, value.toDouble());
        break;
    case SQL_TYPE_DATE: {
        QDate d =
            value.typeId() == QMetaType::QDateTime ? value.toDateTime().date() : value.toDate();
        // Text is parsed as dd.MM.yyyy; a date value of QDateTime type keeps only its date.
        if (isText)
            d = QDate::fromString(value.toString().trimmed(), QStringLiteral("dd.MM.yyyy"));
        if (!d.isValid())
            throw DbError(QStringLiteral("'%1' не является датой").arg(value.toString()));
        write<ISC_DATE>(p, ISC_DATE(d.toJulianDay() - kJulianOffset));
        break;
    }
    case SQL_TYPE_TIME:
        // Milliseconds times 10 gives the engine's ten-thousandths of a second.
        write<ISC_TIME>(p, ISC_TIME(value.toTime().msecsSinceStartOfDay()) * 10);
        break;
    case SQL_TIMESTAMP: {
        // A plain date becomes midnight of that day.
        const QDateTime dt = value.typeId() == QMetaType::QDate
                                 ? QDateTime(value.toDate(), QTime(0, 0))
                                 : value.toDateTime();
        write<ISC_DATE>(p, ISC_DATE(dt.date().toJulianDay() - kJulianOffset));
        write<ISC_TIME>(p + 4, ISC_TIME(dt.time().msecsSinceStartOfDay()) * 10);
        break;
    }
    case SQL_TEXT: {
        const QByteArray b = textBytes(value).left(s.length);
        // Padded with spaces to the full width, which decode strips again.
        std::memset(p, ' ', s.length);
        std::memcpy(p, b.constData(), size_t(b.size()));
        break;
    }
    case SQL_VARYING: {
        const QByteArray b = textBytes(value).left(s.length);
        // Writes the 2-byte length, then the bytes; bytes past the new length are left as they
        // were.
        write<unsigned short>(p, static_cast<unsigned short>(b.size()));
        std::memcpy(p + 2, b.constData(), size_t(b.size()));
        break;
    }
    case SQL_BOOLEAN:
        *p = value.toBool() ? 1 : 0;
        break;
    case SQL_BLOB:
        // A new blob is created and filled first, and only its id is stored in the message.
        write<ISC_QUAD>(p, writeBlob(att, tra, textBytes(value)));
        break;
    default:
        throw DbError(QStringLiteral("Неподдерживаемый тип параметра %1").arg(s.sqlType));
    }
}
