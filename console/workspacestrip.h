#pragma once
// The console's strip of workspaces: "Add Workspace", then one painted
// button per workspace in the model's order, each with its menu (Sign Out,
// Remove), its unread badge and the bar of the workspace on display.

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <memory>

class ConsoleModel;
class QAbstractButton;
class QMenu;
class QVBoxLayout;
class QWidget;
class WorkspaceButton;
class WorkspaceSession;

class WorkspaceStrip : public QObject
{
    Q_OBJECT
public:
    // The entries go into `layout` (on `contents`), after its first item.
    WorkspaceStrip(ConsoleModel *model, QVBoxLayout *layout, QWidget *contents);
    ~WorkspaceStrip() override;

    QAbstractButton *addButton() const { return m_add; }
    WorkspaceButton *buttonOf(const WorkspaceSession *ws) const { return m_buttons.value(ws, nullptr); }
    // The workspace menu, once it was opened.
    QMenu *menu() const { return m_menu.get(); }
    void openMenu(WorkspaceSession *ws, const QPoint &globalPos);

signals:
    // The user added a workspace or chose one (it is current by now).
    void added(WorkspaceSession *ws);
    void chosen(WorkspaceSession *ws);
    void signOutRequested(WorkspaceSession *ws);
    void removeRequested(WorkspaceSession *ws);

private:
    void insert(WorkspaceSession *ws, int index);
    void remove(WorkspaceSession *ws);
    void showCurrent();
    void describe(WorkspaceSession *ws);
    // Badges change with every line of a chatty robot: painted once per pass of the event loop.
    void badgeLater(WorkspaceSession *ws);

    QPointer<ConsoleModel> m_model;
    QVBoxLayout *m_layout;
    QWidget *m_contents;
    QAbstractButton *m_add = nullptr;
    QHash<const WorkspaceSession *, WorkspaceButton *> m_buttons;
    QPointer<WorkspaceButton> m_selected;
    QSet<WorkspaceSession *> m_badgesPending;
    bool m_badgeQueued = false;
    std::unique_ptr<QMenu> m_menu;
};
