#pragma once
// What the sibling programs write into credentials.yaml. The tray itself never
// calls this; the stand-in siblings use it to leave the entries the tray restores.

#include "store/credentialstore.h"

#include <QString>

// After a successful sign-in with "--remember": adds or updates the workspace's
// entry with its identity, the Base64 of the password's UTF-8 bytes and the
// time, keeping its robots and vaults; a new entry gets empty ones.
StoreResult rememberSignIn(const QString &workspaceName, const QString &identity, const QString &plainPassword);

// After a robot connection with "--remember": appends the robot's id to the
// workspace's "robots" unless it is there already, so the next start with
// "--auto-start" connects it again. Nothing is written when the entry is absent.
StoreResult rememberConnectedRobot(const QString &workspaceName, const QString &robotId);
