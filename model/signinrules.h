#pragma once
// The rules of the sign-in form and of workspace hosts.

#include <QString>

namespace signin {

// The product's cloud, completing a bare workspace name ("acme" ->
// "acme.carrowvane.cloud"); CARROWVANE_CLOUD_DOMAIN points the program at another.
QString cloudDomain();

bool isValidHost(const QString &text);
bool isValidIdentity(const QString &text);
bool isValidPassword(const QString &text);
bool isComplete(const QString &host, const QString &identity, const QString &password);

// A name without a dot becomes that workspace's host in the cloud domain.
QString completedHost(const QString &text);

// Hosts are names in the DNS: one workspace whatever the letter case.
inline QString hostKey(const QString &host) { return host.toLower(); }

} // namespace signin
