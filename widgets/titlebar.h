#pragma once
// Caption of the frameless console window: logo, title, minimise/maximise/close,
// drag to move (by the window system where it can, else by itself),
// double-click to maximise. The window's place and maximised state are kept
// in the window settings it is given.

#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <memory>

class Button;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QSpacerItem;
class WindowSettings;

namespace Ui {
// The designer form "Titlebar", built in code.
class Titlebar
{
public:
    QGridLayout *gridLayout = nullptr;
    QWidget *widget = nullptr;
    QGridLayout *gridLayout_2 = nullptr;
    QHBoxLayout *h_title_layout_2 = nullptr;
    QLabel *title_logo_2 = nullptr;
    QLabel *title_text_2 = nullptr;
    QSpacerItem *horizontalSpacer = nullptr;

    void setupUi(QWidget *titlebar);
};
} // namespace Ui

class Titlebar : public QWidget
{
    Q_OBJECT
public:
    // `parent` is the window this caption moves, maximises and hides. Its close
    // button calls the window's doHide() slot. The window opens at the place
    // kept in `settings`, and its place (the grips' resizes too) is kept there.
    Titlebar(QWidget *parent, WindowSettings *settings);
    ~Titlebar() override;

    Button *minimizeButton() const { return m_minimize; }
    Button *maximizeButton() const { return m_maximize; }
    Button *closeButton() const { return m_close; }
    Ui::Titlebar *form() const { return ui.get(); }

public slots:
    void btn_minimize_clicked();
    void btn_maximize_clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void toggleMaximize();
    void restoreStoredState();

    std::unique_ptr<Ui::Titlebar> ui;
    QPoint pressPoint{0, 0};
    // This drag: whether the window system was asked to move the window, and took it.
    bool m_handOverTried = false;
    bool m_moveHandedOver = false;
    QPointer<QWidget> m_window;
    QPointer<WindowSettings> m_settings;
    Button *m_minimize = nullptr;
    Button *m_maximize = nullptr;
    Button *m_close = nullptr;
};
