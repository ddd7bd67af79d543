#pragma once
// Thin edge or corner strip that resizes the frameless window it sits in: by
// the window system where it can, else by itself.

#include <QLabel>
#include <QPoint>
#include <QString>

#include <memory>

namespace Ui {
// The designer form "Grip": no child widgets.
class Grip
{
public:
    void setupUi(QLabel *grip);
};
} // namespace Ui

class Grip : public QLabel
{
    Q_OBJECT
public:
    // type: 0 horizontal edge, 1 vertical edge, 2 corner.
    // position: 0 top, 1 right, 2 bottom, 3 left, 4 top-left, 5 top-right,
    // 6 bottom-left, 7 bottom-right.
    explicit Grip(int type = 0, int position = 0, QString backgroundColor = QStringLiteral("#000"),
                  QString borderColor = QStringLiteral("#000"));
    ~Grip() override;

    int gripType() const { return type; }
    int gripPosition() const { return position; }
    // The side the grip sits on and resizes: a right-to-left layout puts the
    // grip made for the left edge on the right.
    int shownPosition() const;

protected:
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    QWidget *targetWindow() const;
    void applySide();

    std::unique_ptr<Ui::Grip> ui;
    int type;
    int position;
    int gripHeight = 4;
    int gripWidth = 4;
    QString borderColor;
    QString backgroundColor;
    QPoint pressPoint{0, 0};
    // This drag: whether the window system was asked to resize the window, and took it.
    bool m_handOverTried = false;
    bool m_resizeHandedOver = false;
};
