#pragma once
// What a keyboard user and a screen reader get from the console: the search
// and menu keys, a tab order in the order the window shows things, and the
// focus moved along with what the user just did.

#include <QObject>
#include <QPointer>

class ConnectDialog;
class QLineEdit;
class QWidget;
class RobotConnection;
class WorkspaceSession;

class ConsoleKeyboard : public QObject
{
    Q_OBJECT
public:
    explicit ConsoleKeyboard(ConnectDialog *console);
    ~ConsoleKeyboard() override;

    // The tab order follows the window's visual order; worked out once per
    // pass of the event loop after the window's widgets changed.
    void scheduleTabOrder();

    // After the user chose a workspace: its robot list, or its form.
    void focusWorkspace(WorkspaceSession *ws);
    // After the user added a workspace (and at first): its Workspace field.
    void focusSignIn(WorkspaceSession *ws);
    // The robot's log, when it is the page on display.
    void focusLog(RobotConnection *robot);
    // A connection the user started from the robot (its row, menu or page)
    // takes the focus to the robot's log.
    void connectionStarted(RobotConnection *robot, QWidget *focusBefore);
    // A page that went with the focus hands it on: to the robot list when it
    // shows, else to the new page.
    void pageChanged(QWidget *page, bool hadFocus);

    void focusSearch();
    void findAgain(bool backward);

private:
    void applyTabOrder();
    QLineEdit *searchField() const;

    ConnectDialog *m_console;
    bool m_tabOrderPending = false;
};

// The keyboard's context-menu request (Menu key, Shift+F10) for a widget, as
// the mouse's right click would make it: at the widget's current item or cursor.
void openContextMenu(QWidget *widget);
