#pragma once
// The connection console: the program's main window. It shows the console's
// model: the strip of workspaces, the robot tree of the workspace on display
// and the page beside it; what the user does there goes to the model, and
// the model's notices come back as the console's dialogs.

#include <QDialog>
#include <QFont>
#include <QHash>
#include <QPointer>

#include <functional>
#include <memory>

#include "console/robottree.h"
#include "model/notice.h"

class ConsoleKeyboard;
class ConsoleModel;
class PageArea;
class QAbstractButton;
class RobotConnection;
class WorkspaceSession;
class WorkspaceStrip;
class WindowSettings;

namespace Ui { class ConnectDialog; }

class ConnectDialog : public QDialog
{
    Q_OBJECT
public:
    // The window's place is kept in `settings`, which outlives the window.
    ConnectDialog(ConsoleModel *model, WindowSettings *settings, QWidget *parent = nullptr);
    ~ConnectDialog() override;

    ConsoleModel *model() const { return m_model; }

    // The notice ("OK") and question ("Yes"/"No") dialogs. Neither blocks: a
    // question's answer comes later, through `answer`.
    QDialog *showNotice(NoticeKind kind, const QString &title, const QString &text);
    void askQuestion(NoticeKind kind, const QString &title, const QString &text,
                     std::function<void(bool)> answer);
    bool isDialogOpen() const { return m_dialogOpen; }

    // The window's parts, for the keyboard, the tray and the tests.
    Ui::ConnectDialog *form() const { return m_ui.get(); }
    WorkspaceStrip *strip() const { return m_strip; }
    PageArea *pages() const { return m_pages; }
    QWidget *titleBar() const;
    ConsoleKeyboard *keyboard() const { return m_keyboard.get(); }
    // A workspace's robot tree; built the first time it is shown (or asked for with `build`).
    RobotTree *treeOf(WorkspaceSession *ws, bool build = false);
    RobotTree *shownTree() const;
    const QFont &regularFont() const { return m_regularFont; }
    const QFont &boldFont() const { return m_boldFont; }

signals:
    // A robot connected; the name is its workspace's.
    void connected(QString workspace);
    void minimizeToTray();

public slots:
    // Ends every child, forgetting nothing, and ends the program's event loop.
    void exit();
    void doHide();

private:
    void workspaceRemoved(WorkspaceSession *ws);
    void watch(WorkspaceSession *ws);
    // Shows what the model has on display: the heading, tree and page.
    void showCurrent();
    void robotAction(WorkspaceSession *ws, RobotTree::Action action, const QString &robotId);
    void lockRobot(WorkspaceSession *ws, const QString &robotId, bool locked);
    void confirmRemove(WorkspaceSession *ws);
    void present(const Notice &notice);

    ConsoleModel *m_model;
    std::unique_ptr<Ui::ConnectDialog> m_ui;
    QFont m_regularFont;
    QFont m_boldFont;
    QPointer<QWidget> m_titlebar;
    WorkspaceStrip *m_strip = nullptr;
    PageArea *m_pages = nullptr;
    std::unique_ptr<ConsoleKeyboard> m_keyboard;
    QHash<const WorkspaceSession *, RobotTree *> m_trees;
    QPointer<RobotTree> m_shownTree;
    bool m_dialogOpen = false;
    // Notices shown one at a time per group (a child's "already connected", a failed save).
    QHash<QString, QPointer<QDialog>> m_groupNotices;
};
