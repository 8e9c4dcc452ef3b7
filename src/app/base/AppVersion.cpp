/*
 * Supplies the build's version text and compares dotted versions number by number, so that "2.10"
 * is not ordered as plain text.
 */
#include "app/base/AppVersion.h"

#include <QStringList>

QString applicationFullVersion()
{
    return QStringLiteral(VIDORRA_VERSION_FULL);
}

namespace {

// Stops at the first non-digit: "10-beta" reads as 10, and "beta" or an empty part as 0.
qulonglong leadingNumber(const QString &part)
{
    int digits = 0;
    while (digits < part.size() && part.at(digits).isDigit())
        ++digits;
    return part.left(digits).toULongLong();
}

} // namespace

int compareVersions(const QString &left, const QString &right)
{
    const QStringList a = left.trimmed().split(QLatin1Char('.'));
    const QStringList b = right.trimmed().split(QLatin1Char('.'));
    for (int i = 0; i < qMax(a.size(), b.size()); ++i) {
        const qulonglong x = i < a.size() ? leadingNumber(a.at(i)) : 0;
        const qulonglong y = i < b.size() ? leadingNumber(b.at(i)) : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}
