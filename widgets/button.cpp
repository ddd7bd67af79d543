#include "widgets/button.h"

#include <QIcon>
#include <QMouseEvent>
#include <QMovie>
#include <QPointer>

void Ui::Button::setupUi(QPushButton *button)
{
    if (button->objectName().isEmpty())
        button->setObjectName(QStringLiteral("Button"));
    button->resize(75, 64);
    QFont font;
    font.setStyleStrategy(QFont::PreferAntialias);
    button->setFont(font);
    button->setAutoFillBackground(true);
    button->setStyleSheet(QString());
    button->setWindowTitle(QStringLiteral("Form"));
    button->setText(QString());
}

namespace {

// Pads a state list to four entries by repeating its last one.
QStringList padToFour(QStringList list)
{
    if (list.isEmpty())
        list.append(QString());
    while (list.size() < 4)
        list.append(list.constLast());
    return list;
}

} // namespace

QString Button::styleTemplate()
{
    return QStringLiteral(
        "QPushButton{             background-color: %0;             font-weight: bold;             font-size: 1em;             outline: 0;             color: %4;             border-radius: %9;             margin: %13;             padding: %14;             min-width: %15;             min-height: %18;         }         QPushButton:disabled{             background-color: %1;             color: %5;             border-radius: %10;         }         QPushButton:hover{             background-color: %2;             color: %6;             border-radius: %11;         }         QPushButton:focus{             background-color: %3;             color: %7;             border: 1px solid %8;             border-radius: %12;         }         QPushButton:checked{             background-color: #8e9297         }         QToolTip {             background: #2f3136;             color: #ecf2f5;             padding: 2px;             border: 1px solid #202225;         } ");
}

QString Button::fillStyle(QStringList backgroundColors, QStringList textColors,
                          QStringList borderRadii, const QString &focusBorderColor,
                          const QString &margin, const QString &padding,
                          const QString &minWidth, const QString &minHeight)
{
    const QStringList bg = padToFour(std::move(backgroundColors));
    const QStringList fg = padToFour(std::move(textColors));
    const QStringList radii = padToFour(std::move(borderRadii));
    // The template numbers its placeholders %0..%15 and %18; the multi-argument
    // arg() hands the values out in ascending placeholder order.
    return styleTemplate().arg(bg[1], bg[0], bg[2], bg[3], fg[1], fg[0], fg[2], fg[3],
                               focusBorderColor, radii[1], radii[0], radii[2], radii[3],
                               margin, padding, minWidth, minHeight);
}

Button::Button(QStringList backgroundColors, QStringList textColors, QStringList borderRadii,
                 QString focusBorderColor, QString margin, QString padding, QString minWidth,
                 QString minHeight)
    : Button(ButtonPalette{std::move(backgroundColors), std::move(textColors), std::move(borderRadii),
                            std::move(focusBorderColor), std::move(margin), std::move(padding),
                            std::move(minWidth), std::move(minHeight)})
{
}

Button::Button(const ButtonPalette &palette, QWidget *parent)
    : QPushButton(parent)
    , ui(std::make_unique<Ui::Button>())
{
    ui->setupUi(this);
    // Same wiring the form's connect-by-name would make for "Button", but immune
    // to a later change of the object name.
    connect(this, &QPushButton::clicked, this, &Button::on_QButton_clicked);
    connect(this, &QPushButton::released, this, &Button::on_QButton_released);

    m_backgroundColors = padToFour(palette.backgrounds);
    m_textColors = padToFour(palette.texts);
    m_borderRadii = padToFour(palette.radii);
    m_focusBorderColor = palette.focusBorder;
    m_margin = palette.margin;
    m_padding = palette.padding;
    m_minWidth = palette.minWidth;
    m_minHeight = palette.minHeight;

    setCursor(Qt::PointingHandCursor);

    m_style = fillStyle(m_backgroundColors, m_textColors, m_borderRadii, m_focusBorderColor,
                        m_margin, m_padding, m_minWidth, m_minHeight);
    setStyleSheet(m_style);
}

Button::~Button() = default;

void Button::on_QButton_clicked()
{
    emit onClicked();
}

void Button::on_QButton_released()
{
    // Focus colours are meant for keyboard focus only; a mouse click must not
    // keep them. A button pressed with the keyboard keeps its focus, or the
    // keyboard user would be left with none.
    if (m_mouseRelease)
        clearFocus();
}

void Button::mouseReleaseEvent(QMouseEvent *event)
{
    const QPointer<Button> self(this);   // a click may end the button's window
    m_mouseRelease = true;
    QPushButton::mouseReleaseEvent(event);
    if (self)
        m_mouseRelease = false;
}

LoadingButton::LoadingButton(QStringList backgroundColors, QStringList textColors,
                               QStringList borderRadii, QString focusBorderColor, QString margin,
                               QString padding, QString minWidth, QString minHeight)
    : Button(std::move(backgroundColors), std::move(textColors), std::move(borderRadii),
             std::move(focusBorderColor), std::move(margin), std::move(padding),
             std::move(minWidth), std::move(minHeight))
{
}

LoadingButton::LoadingButton(const ButtonPalette &palette, QWidget *parent)
    : Button(palette, parent)
{
}

void LoadingButton::setGif(const QString &fileName)
{
    if (m_gif.isEmpty())
        m_gif = fileName;
    m_running = false;
    if (m_movie)
        m_movie->stop();
    setIcon(QIcon());
}

QMovie *LoadingButton::movie()
{
    // Made on first need: opening the GIF loads the image-format plugins,
    // which a window's first frame should not wait for.
    if (!m_movie && !m_gif.isEmpty()) {
        m_movie = new QMovie(m_gif, QByteArray(), this);
        connect(m_movie, &QMovie::frameChanged, this, &LoadingButton::onFrameChanged);
        // A GIF that plays only a few times would freeze the busy indicator; restart it.
        if (m_movie->loopCount() != -1)
            connect(m_movie, &QMovie::finished, this, &LoadingButton::start);
    }
    return m_movie;
}

void LoadingButton::start()
{
    if (m_gif.isEmpty())
        return;
    m_running = true;
    // A movie's frames are a timer: none for a button nobody sees.
    if (isVisible())
        movie()->start();
}

void LoadingButton::stop()
{
    if (m_gif.isEmpty())
        return;
    m_running = false;
    if (m_movie)
        m_movie->stop();
    setIcon(QIcon());
}

void LoadingButton::showEvent(QShowEvent *event)
{
    Button::showEvent(event);
    if (m_running)
        movie()->start();   // also resumes a paused one
}

void LoadingButton::hideEvent(QHideEvent *event)
{
    Button::hideEvent(event);
    if (m_movie && m_movie->state() == QMovie::Running)
        m_movie->setPaused(true);
}

void LoadingButton::onFrameChanged(int frameNumber)
{
    Q_UNUSED(frameNumber);
    setIcon(QIcon(m_movie->currentPixmap()));
}
