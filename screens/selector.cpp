#include "screens/selector.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>

namespace rolmena {

namespace {

// The scroll bar's own interface, with the value as the screen shows it.
class SelectorAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
  public:
    explicit SelectorAccessible(Selector* selector)
        : QAccessibleWidget(selector, QAccessible::ScrollBar) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface) {
            return static_cast<QAccessibleValueInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text type) const override {
        if (type == QAccessible::Value) {
            return selector()->SpokenText();
        }
        return QAccessibleWidget::text(type);
    }

    QVariant currentValue() const override {
        const QString text = selector()->SpokenText();
        qsizetype digits = 0;
        while (digits < text.size() && text.at(digits).isDigit()) {
            ++digits;
        }
        return text.left(digits).toInt();
    }
    void setCurrentValue(const QVariant& value) override {
        selector()->setValue(selector()->ScrollFromShown(value.toInt()));
    }
    QVariant maximumValue() const override {
        return selector()->ShownFromScroll(selector()->maximum());
    }
    QVariant minimumValue() const override {
        return selector()->ShownFromScroll(selector()->minimum());
    }
    QVariant minimumStepSize() const override {
        const int first = selector()->minimum();
        return selector()->ShownFromScroll(first + selector()->singleStep()) -
               selector()->ShownFromScroll(first);
    }

  private:
    Selector* selector() const { return static_cast<Selector*>(widget()); }
};

QAccessibleInterface* SelectorInterface(const QString& className, QObject* object) {
    if (className == QLatin1String(Selector::staticMetaObject.className())) {
        if (auto* selector = qobject_cast<Selector*>(object)) {
            return new SelectorAccessible(selector);
        }
    }
    return nullptr;
}

}  // namespace

Selector::Selector(QWidget* parent) : QScrollBar(Qt::Vertical, parent) {
    static const bool installed = [] {
        QAccessible::installFactory(SelectorInterface);
        return true;
    }();
    Q_UNUSED(installed);
}

QString Selector::SpokenText() const {
    return spoken_.text ? spoken_.text() : QString::number(ShownFromScroll(value()));
}

int Selector::ShownFromScroll(int position) const {
    return spoken_.shownFromScroll ? spoken_.shownFromScroll(position) : position;
}

int Selector::ScrollFromShown(int shown) const {
    return spoken_.scrollFromShown ? spoken_.scrollFromShown(shown) : shown;
}

}  // namespace rolmena
