#include "widgets/decoration.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace {

const char kDecorationProperty[] = "cvDecoration";

// Nameless and never showing, so an assistive technology passes over it.
class DecorationAccessible : public QAccessibleWidget
{
public:
    explicit DecorationAccessible(QWidget *widget) : QAccessibleWidget(widget, QAccessible::Graphic) {}

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.invisible = true;
        s.focusable = false;
        return s;
    }
    QString text(QAccessible::Text) const override { return QString(); }
    QStringList actionNames() const override { return {}; }
};

QAccessibleInterface *decorationFactory(const QString &, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (widget && isDecoration(widget))
        return new DecorationAccessible(widget);
    return nullptr;
}

} // namespace

void markDecoration(QWidget *widget)
{
    static const bool installed = [] {
        QAccessible::installFactory(decorationFactory);
        return true;
    }();
    Q_UNUSED(installed);
    if (!widget)
        return;
    widget->setProperty(kDecorationProperty, true);
    widget->setFocusPolicy(Qt::NoFocus);
}

bool isDecoration(const QWidget *widget)
{
    return widget && widget->property(kDecorationProperty).toBool();
}
