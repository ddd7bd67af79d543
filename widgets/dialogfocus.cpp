#include "widgets/dialogfocus.h"

#include <QDialog>
#include <QEvent>
#include <QPointer>

namespace {

class FocusInGate : public QObject
{
public:
    explicit FocusInGate(QDialog *dialog)
        : QObject(dialog)
        , m_dialog(dialog)
    {
        dialog->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_dialog) {
            // The show event comes first; QDialog's own focus-in follows
            // within the same call.
            if (event->type() == QEvent::Show && !event->spontaneous())
                arm();
            return false;
        }
        if (watched == m_armed && event->type() == QEvent::FocusIn) {
            QWidget *target = m_armed;
            disarm();
            return !target->hasFocus();
        }
        return false;
    }

private:
    void arm()
    {
        QWidget *focus = m_dialog->focusWidget();
        if (!focus || focus->hasFocus())
            return;
        disarm();
        m_armed = focus;
        focus->installEventFilter(this);
        // Only the focus-in of this very show.
        QMetaObject::invokeMethod(this, [this] { disarm(); }, Qt::QueuedConnection);
    }

    void disarm()
    {
        if (m_armed)
            m_armed->removeEventFilter(this);
        m_armed = nullptr;
    }

    QDialog *m_dialog;
    QPointer<QWidget> m_armed;
};

} // namespace

void dropUnmatchedFocusIn(QDialog *dialog)
{
    if (dialog)
        new FocusInGate(dialog);
}
