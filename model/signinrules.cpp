#include "model/signinrules.h"

#include <QRegularExpression>

namespace {

const char kDefaultCloudDomain[] = "carrowvane.cloud";
constexpr int kMinPasswordLength = 7;

const QRegularExpression &hostPattern()
{
    static const QRegularExpression re(QRegularExpression::anchoredPattern(
        QStringLiteral("^[a-zA-Z0-9]+[a-zA-Z0-9_+-]*\\.[a-zA-Z]+[a-zA-Z0-9_+-]*(\\.*[a-zA-Z0-9])*$")));
    return re;
}

const QRegularExpression &identityPattern()
{
    static const QRegularExpression re(QRegularExpression::anchoredPattern(
        QStringLiteral("^[a-zA-Z0-9_.+-]+@[a-zA-Z0-9-]+\\.[a-zA-Z0-9-.]+$")));
    return re;
}

} // namespace

namespace signin {

QString cloudDomain()
{
    const QString fromEnvironment = qEnvironmentVariable("CARROWVANE_CLOUD_DOMAIN").trimmed();
    return fromEnvironment.isEmpty() ? QString::fromLatin1(kDefaultCloudDomain) : fromEnvironment;
}

bool isValidHost(const QString &text)
{
    return hostPattern().match(text).hasMatch();
}

bool isValidIdentity(const QString &text)
{
    return identityPattern().match(text).hasMatch();
}

bool isValidPassword(const QString &text)
{
    return text.size() >= kMinPasswordLength;
}

bool isComplete(const QString &host, const QString &identity, const QString &password)
{
    return isValidHost(host) && isValidIdentity(identity) && isValidPassword(password);
}

QString completedHost(const QString &text)
{
    if (text.contains(QLatin1Char('.')))
        return text;
    return text + QLatin1Char('.') + cloudDomain();
}

} // namespace signin
