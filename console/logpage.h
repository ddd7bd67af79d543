#pragma once
// The log of the robot on display: a toolbar (the robot's name, search with
// its options, Clear Logs) over a view of the robot's lines. Only the log on
// display has a page and a view; the others keep their lines in their
// stores, and how each was left (caret, scroll, search) is kept for the next
// page that shows it.

#include "console/logview.h"

#include <QFont>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <memory>
#include <unordered_map>

class QAbstractButton;
class QLineEdit;
class RobotConnection;

// How a robot's log page was left, to be taken up by the next one.
struct LogViewState
{
    LogView::State view;
    QString search;
    bool wordMatch = false;
    bool caseSensitive = false;
};

class LogPage : public QWidget
{
    Q_OBJECT
public:
    LogPage(RobotConnection *robot, const QFont &regular, const QFont &bold, std::shared_ptr<LogViewState> state,
            QWidget *parent);
    ~LogPage() override;

    RobotConnection *robot() const;
    LogView *view() const { return m_view; }
    QLineEdit *searchField() const { return m_search; }
    QAbstractButton *wordMatchButton() const { return m_wordMatch; }
    QAbstractButton *caseSensitiveButton() const { return m_caseSensitive; }
    QAbstractButton *clearButton() const { return m_clear; }

    // Looks for the search text from the caret on, wrapping around; false
    // (and notFound) when the log holds none.
    bool find(bool backward = false);
    // Lines still queued reach the view now.
    void flush();
    // Keeps how the view is left.
    void saveState();

signals:
    void notFound(const QString &text);

private:
    QPointer<RobotConnection> m_robot;
    std::shared_ptr<LogViewState> m_state;
    LogView *m_view = nullptr;
    QLineEdit *m_search = nullptr;
    QAbstractButton *m_wordMatch = nullptr;
    QAbstractButton *m_caseSensitive = nullptr;
    QAbstractButton *m_clear = nullptr;
};

// Builds the log page of the robot on display and lets it go when another
// page takes its place; keeps each robot's view state until its session ends.
class LogPanel : public QObject
{
    Q_OBJECT
public:
    LogPanel(const QFont &regular, const QFont &bold, QWidget *pageParent);
    ~LogPanel() override;

    // The robot's page, built now if another robot's (or none) is there.
    LogPage *pageFor(RobotConnection *robot);
    LogPage *page() const;
    // Keeps how the page was left and lets it go.
    void release();

signals:
    void pageBuilt(LogPage *page);

private:
    QFont m_regular;
    QFont m_bold;
    QPointer<QWidget> m_parent;
    QPointer<LogPage> m_page;
    std::unordered_map<const RobotConnection *, std::shared_ptr<LogViewState>> m_states;
    QSet<const RobotConnection *> m_watched;
};
