#include "device/ReplyField.h"

QString ReplyField(const QString &reply, int n, int k)
{
    // QString::right/left return the whole text for negative counts; a count of zero
    // or less takes nothing here.
    if (n <= 0 || k <= 0)
        return {};
    return reply.right(n).left(k);
}

bool ReplyFlagTicked(const QString &field)
{
    return field == QLatin1String("1");
}
