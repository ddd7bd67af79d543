#pragma once
// The console's pages other than the log: the sign-in form of the workspace
// on display, the page of an offline robot, and "no robots". One of each,
// built when first shown and bound to what is on display.

#include <QPointer>
#include <QWidget>

class QCheckBox;
class QLineEdit;
class LoadingButton;
class Button;
class RobotConnection;
class WorkspaceSession;

class SignInPage : public QWidget
{
    Q_OBJECT
public:
    SignInPage(const QFont &font, QWidget *parent);
    ~SignInPage() override;

    // Shows the workspace's form; edits go to the workspace.
    void bind(WorkspaceSession *ws);
    WorkspaceSession *workspace() const;

    QLineEdit *workspaceField() const { return m_workspace; }
    QLineEdit *identityField() const { return m_identity; }
    QLineEdit *passwordField() const { return m_password; }
    LoadingButton *signInButton() const { return m_signIn; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showForm();
    void showState();
    void edited();
    void showValidity(QLineEdit *field, bool valid);
    // Return in a field: a bare name becomes its host in the cloud, then the sign-in starts.
    void complete();

    QPointer<WorkspaceSession> m_ws;
    QLineEdit *m_workspace = nullptr;
    QLineEdit *m_identity = nullptr;
    QLineEdit *m_password = nullptr;
    LoadingButton *m_signIn = nullptr;
};

class OfflinePage : public QWidget
{
    Q_OBJECT
public:
    OfflinePage(const QFont &font, QWidget *parent);
    ~OfflinePage() override;

    void bind(RobotConnection *robot);
    RobotConnection *robot() const;

    Button *connectButton() const { return m_connect; }
    QCheckBox *crashDumpBox() const { return m_crashDump; }
    QCheckBox *noAttachBox() const { return m_noAttach; }

private:
    QPointer<RobotConnection> m_robot;
    Button *m_connect = nullptr;
    QCheckBox *m_crashDump = nullptr;
    QCheckBox *m_noAttach = nullptr;
};

class NoRobotsPage : public QWidget
{
    Q_OBJECT
public:
    NoRobotsPage(const QFont &font, QWidget *parent);
    ~NoRobotsPage() override;
};
