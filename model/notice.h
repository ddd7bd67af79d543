#pragma once
// A message the console shows the user in one of its notices.

#include <QMetaType>
#include <QString>

enum class NoticeKind { Error = 0, Info = 1, Warning = 2 };

struct Notice
{
    // When a notice is shown at all.
    enum class When {
        Always,
        // Not over a notice or question the user has not answered yet (a
        // failed sign-in after the user already got one).
        UnlessDialogOpen,
        // At most one of these open at a time: several robots refused at once
        // say the same thing.
        OneAtATime,
    };

    NoticeKind kind = NoticeKind::Error;
    QString title;
    QString text;
    When when = When::Always;
};

Q_DECLARE_METATYPE(Notice)
