#pragma once
#include <QList>
#include <QMetaType>
#include <QString>

struct RobotInfo {
    QString id;
    QString name;
};

Q_DECLARE_METATYPE(RobotInfo *)
