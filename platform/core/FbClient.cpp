#include "platform/core/FbClient.h"

#include "platform/core/Cp1251.h"

#include <QByteArray>

namespace FbClient {

Firebird::IMaster* master()
{
    static Firebird::IMaster* m = Firebird::fb_get_master_interface();
    return m;
}

Firebird::IUtil* util()
{
    static Firebird::IUtil* u = master()->getUtilInterface();
    return u;
}

FbRef<Firebird::IProvider> dispatcher()
{
    return FbRef<Firebird::IProvider>(master()->getDispatcher());
}

void raise(const Firebird::FbException& e)
{
    QByteArray buffer(4096, '\0');
    const unsigned n = util()->formatStatus(buffer.data(), unsigned(buffer.size()), e.getStatus());
    buffer.truncate(int(n));
    const intptr_t* errors = e.getStatus()->getErrors();
    const int code = (errors && errors[0] == 1) ? int(errors[1]) : 0;
    throw DbError(Cp1251::decode(buffer).trimmed(), code);
}

} // namespace FbClient
