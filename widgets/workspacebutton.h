#pragma once
// A workspace's entry in the console's strip, painted in one widget: the
// round button with the workspace's two letters, the selection bar beside it
// while the workspace is on display, and the red badge of unread lines. One
// widget and no style sheet per workspace: a thousand of them start at once.

#include <QAbstractButton>

class WorkspaceButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit WorkspaceButton(QWidget *parent = nullptr);
    ~WorkspaceButton() override;

    // The letters shown (outside text: drawn as it is, never as a mnemonic).
    void setLetters(const QString &letters);
    QString letters() const { return m_letters; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    // Unread lines; no badge at 0.
    void setBadgeCount(int count);
    int badgeCount() const { return m_badge; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // Where the parts are drawn, for the tool tips and the tests.
    static QRect circleRect();
    static QRect barRect();
    static QRect badgeRect();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    QString m_letters = QStringLiteral("WS");
    bool m_selected = false;
    int m_badge = 0;
};
