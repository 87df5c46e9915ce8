#pragma once

#include "platform/core/FieldType.h"

#include <QByteArray>
#include <QVariant>
#include <vector>

namespace Firebird {
class IMessageMetadata;
class IAttachment;
class ITransaction;
} // namespace Firebird

// Layout of one Firebird message buffer and the conversion of its slots to and from QVariant.
// Text travels as Windows-1251 bytes; NUMERIC values come out as double, dates as QDate.
class MessageCodec
{
  public:
    struct Slot
    {
        FieldInfo info;
        unsigned sqlType = 0;
        int subType = 0;
        unsigned length = 0; // bytes
        unsigned offset = 0;
        unsigned nullOffset = 0;
    };

    MessageCodec() = default;
    explicit MessageCodec(Firebird::IMessageMetadata* meta);

    int count() const { return int(m_slots.size()); }
    const Slot& slot(int i) const { return m_slots[size_t(i)]; }
    unsigned messageLength() const { return m_length; }
    QByteArray emptyMessage() const;

    bool isNull(const QByteArray& msg, int i) const;
    // Blob columns need a live attachment and transaction to be read.
    QVariant decode(const QByteArray& msg, int i, Firebird::IAttachment* att = nullptr,
                    Firebird::ITransaction* tra = nullptr) const;
    // Values longer than a text slot are cut; callers that must not cut check fits() first.
    void encode(QByteArray& msg, int i, const QVariant& value, Firebird::IAttachment* att = nullptr,
                Firebird::ITransaction* tra = nullptr) const;
    bool fits(int i, const QVariant& value) const;

  private:
    std::vector<Slot> m_slots;
    unsigned m_length = 0;
};
