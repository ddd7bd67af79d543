#pragma once
// A small simulated cloud for the stand-in runner and agent, and the
// stand-ins' quiet settings, for tests that run the real children.

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>

#include "testsupport.h"

namespace simcloud {

inline const QString kHost = QStringLiteral("acme.carrowvane.cloud");
inline const QString kOddHost = QStringLiteral("odd.carrowvane.cloud");
inline const QString kIdentity = QStringLiteral("tester@example.com");
inline const QString kPassword = QStringLiteral("s3cret-pass");

struct Robot {
    QString id;
    QString name;
};

inline const QList<Robot> &defaultRobots()
{
    static const QList<Robot> robots{{"r1", "Alpha"}, {"r2", "Beta"}, {"r3", "Gamma"}};
    return robots;
}

// Writes the stand-ins' cloud: one account that may use both workspaces.
inline bool write(const QList<Robot> &acmeRobots,
                  const QList<Robot> &oddRobots = {{QStringLiteral("../../evil"), QStringLiteral("../../x")},
                                                   {QStringLiteral("ok"), QStringLiteral("..")}})
{
    auto robots = [](const QList<Robot> &list) {
        QJsonArray out;
        for (const Robot &r : list)
            out.append(QJsonObject{{"id", r.id}, {"name", r.name}});
        return out;
    };
    const QJsonObject cloud{
        {"domain", "carrowvane.cloud"},
        {"accounts", QJsonArray{QJsonObject{{"identity", kIdentity},
                                            {"password", kPassword},
                                            {"workspaces", QJsonArray{kHost, kOddHost}}}}},
        {"workspaces",
         QJsonArray{QJsonObject{{"host", kHost}, {"name", "Acme"}, {"robots", robots(acmeRobots)}},
                    QJsonObject{{"host", kOddHost}, {"name", "../../x"}, {"robots", robots(oddRobots)}}}}};
    const QString path = QDir::homePath() + QStringLiteral("/sim-cloud.json");
    qputenv("CARROWVANE_SIM_CLOUD", QFile::encodeName(path));
    return cvtest::writeFile(path, QJsonDocument(cloud).toJson());
}

// Quiet stand-ins: a connected robot says nothing more unless a test makes it.
inline void quiet()
{
    qputenv("CARROWVANE_SIM_LOG_INTERVAL_MS", "3600000");
    qputenv("CARROWVANE_SIM_HEARTBEAT_MS", "3600000");
    qputenv("CARROWVANE_SIM_RUNTIME_DIR", QFile::encodeName(QDir::homePath() + "/sim-runtime"));
    qunsetenv("CARROWVANE_SIM_SCRIPT");
    qunsetenv("CARROWVANE_SIM_FLOOD");
}

} // namespace simcloud
