#pragma once
// Push buttons whose whole look is one style sheet filled from their style template.

#include <QPushButton>
#include <QString>
#include <QStringList>

#include <memory>

class QMovie;
class Button;

// A button's look. Colour and radius lists are in state order: disabled,
// normal, hover, focus; shorter lists repeat their last entry.
struct ButtonPalette {
    QStringList backgrounds{QStringLiteral("#fff")};
    QStringList texts{QStringLiteral("#fff")};
    QStringList radii{QStringLiteral("6px")};
    QString focusBorder = QStringLiteral("transparent");
    QString margin = QStringLiteral("0px");
    QString padding = QStringLiteral("4px");
    QString minWidth = QStringLiteral("0px");
    QString minHeight = QStringLiteral("0px");
};

namespace Ui {
// The designer form "Button": no child widgets, only the form's own settings.
class Button
{
public:
    void setupUi(QPushButton *button);
};
} // namespace Ui

class Button : public QPushButton
{
    Q_OBJECT
public:
    // Colour and radius lists are in state order: disabled, normal, hover, focus.
    // Shorter lists repeat their last entry; an empty list counts as one empty entry.
    explicit Button(QStringList backgroundColors = {QStringLiteral("#fff")},
                    QStringList textColors = {QStringLiteral("#fff")},
                    QStringList borderRadii = {QStringLiteral("6px")},
                    QString focusBorderColor = QStringLiteral("transparent"),
                    QString margin = QStringLiteral("0px"),
                    QString padding = QStringLiteral("4px"),
                    QString minWidth = QStringLiteral("0px"),
                    QString minHeight = QStringLiteral("0px"));
    // Built inside its parent: a styled button moved into a styled window
    // has its style worked out a second time.
    explicit Button(const ButtonPalette &palette, QWidget *parent = nullptr);
    ~Button() override;

    // The filled style sheet applied at construction.
    const QString &filledStyle() const { return m_style; }

    // The style sheet with numbered placeholders (%0..%15 and %18) that fillStyle() fills.
    static QString styleTemplate();
    // Fills styleTemplate() with the given palette; used by the constructor.
    static QString fillStyle(QStringList backgroundColors, QStringList textColors,
                             QStringList borderRadii, const QString &focusBorderColor,
                             const QString &margin, const QString &padding,
                             const QString &minWidth, const QString &minHeight);

signals:
    void onClicked();

public slots:
    void on_QButton_clicked();
    void on_QButton_released();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::unique_ptr<Ui::Button> ui;
    // Set while a mouse release is being handled: only the mouse drops the focus.
    bool m_mouseRelease = false;
    QString m_style;
    QStringList m_backgroundColors;
    QStringList m_textColors;
    QStringList m_borderRadii;
    QString m_focusBorderColor;
    QString m_margin;
    QString m_padding;
    QString m_minWidth;
    QString m_minHeight;
};

// A Button that can animate a GIF as its icon while something is under way.
class LoadingButton : public Button
{
    Q_OBJECT
public:
    explicit LoadingButton(QStringList backgroundColors = {QStringLiteral("#fff")},
                           QStringList textColors = {QStringLiteral("#fff")},
                           QStringList borderRadii = {QStringLiteral("6px")},
                           QString focusBorderColor = QStringLiteral("transparent"),
                           QString margin = QStringLiteral("0px"),
                           QString padding = QStringLiteral("4px"),
                           QString minWidth = QStringLiteral("0px"),
                           QString minHeight = QStringLiteral("0px"));
    explicit LoadingButton(const ButtonPalette &palette, QWidget *parent = nullptr);

    // The first call names the GIF; every call stops the animation and clears the icon.
    void setGif(const QString &fileName);
    // Null until the first setGif; the movie is made on its first need.
    QMovie *movie();
    // Between start() and stop(): the animation plays whenever the button is
    // on screen, and rests while it is hidden.
    bool isRunning() const { return m_running; }

public slots:
    void start();
    void stop();
    void onFrameChanged(int frameNumber);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QString m_gif;
    QMovie *m_movie = nullptr; // child of the button
    bool m_running = false;
};
