#pragma once
// A message the console shows the user in one of its notices.

#include <QMetaType>
#include <QString>

#include "settings/noticekind.h"

struct Notice
{
    // When a notice is shown at all.
    enum class When {
        Always,
        // Not over a notice or question the user has not answered yet (a
        // failed sign-in after the user already got one).
        UnlessDialogOpen,
        // At most one notice of its group open at a time: several robots
        // refused at once, or several changes of a full disk, say the same thing.
        OneAtATime,
    };

    NoticeKind kind = NoticeKind::Error;
    QString title;
    QString text;
    When when = When::Always;
    QString group;   // for OneAtATime
};

Q_DECLARE_METATYPE(Notice)
