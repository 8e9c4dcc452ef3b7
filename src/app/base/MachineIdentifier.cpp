#include "app/base/MachineIdentifier.h"

#include "app/base/AppPaths.h"
#include "app/base/SafeFile.h"

#include <QCryptographicHash>
#include <QFile>
#include <QMessageAuthenticationCode>
#include <QSysInfo>
#include <QUuid>

namespace {

// The key only separates this program's identifier from other uses of the machine id (see
// machine-id(5): never hand the id out raw); it is no secret.
const char kIdentifierKey[] = "Vidorra usage identifier v1";
const int kIdentifierLength = 32;

QByteArray installationId()
{
    const QString path = appConfigPath() + QStringLiteral("/installation-id");
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray kept = file.readAll().trimmed();
        if (!kept.isEmpty())
            return kept;
    }
    const QByteArray made = QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
    writeFileAtomically(path, made + '\n');
    return made;
}

} // namespace

QString machineIdentifier()
{
    QByteArray id = QSysInfo::machineUniqueId();
    if (id.isEmpty())
        id = installationId();
    const QByteArray digest = QMessageAuthenticationCode::hash(id, kIdentifierKey, QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toHex().left(kIdentifierLength));
}

QString analyticsClientId(const QString &productId)
{
    return QStringLiteral("%1+%2").arg(machineIdentifier(), productId);
}
