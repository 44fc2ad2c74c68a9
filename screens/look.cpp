#include "screens/look.h"

#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QScrollBar>
#include <QStringList>

namespace rolmena::look {

QRect ToPixels(const Twips& place) {
    return QRect(Pixels(place.left), Pixels(place.top), Pixels(place.width), Pixels(place.height));
}

QFont Font(Face face, double points, bool bold) {
    QFont font;
    switch (face) {
        case Face::MsSansSerif:
            font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                              QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                              QStringLiteral("DejaVu Sans")});
            font.setStyleHint(QFont::SansSerif);
            break;
        case Face::TimesNewRoman:
            font.setFamilies({QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"),
                              QStringLiteral("DejaVu Serif")});
            font.setStyleHint(QFont::Serif);
            break;
        case Face::CourierNew:
            font.setFamilies({QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"),
                              QStringLiteral("DejaVu Sans Mono")});
            font.setStyleHint(QFont::TypeWriter);
            font.setFixedPitch(true);
            break;
    }
    font.setPixelSize(qRound(points * 96.0 / 72.0));
    font.setBold(bold);
    return font;
}

QFont DialogFont() {
    return Font(Face::MsSansSerif, 8.25);
}

QFont ListFont() {
    return Font(Face::CourierNew, 8.25);
}

void SetBackground(QWidget* widget, QColor colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    palette.setColor(QPalette::Button, colour);
    palette.setColor(QPalette::Base, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

void SetTextColour(QWidget* widget, QColor colour) {
    QPalette palette = widget->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::WindowText, colour);
        palette.setColor(group, QPalette::Text, colour);
        palette.setColor(group, QPalette::ButtonText, colour);
    }
    widget->setPalette(palette);
}

QLabel* AddLabel(QWidget* parent, const QString& name, const QString& caption, const Twips& place,
                 const LabelLook& look) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(name);
    label->setGeometry(ToPixels(place));
    label->setTextFormat(Qt::PlainText);
    label->setFont(look.font);
    label->setAlignment(look.alignment | Qt::AlignTop);
    label->setWordWrap(look.wordWrap);
    if (look.background) {
        SetBackground(label, *look.background);
    }
    if (look.text) {
        SetTextColour(label, *look.text);
    }
    if (look.border) {
        label->setFrameShape(QFrame::Box);
        label->setFrameShadow(QFrame::Plain);
        label->setLineWidth(1);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, Qt::black);
        if (look.text) {
            // The frame is drawn in the text colour; keep it black and give
            // the text its own colour through the label's foreground role.
            palette.setColor(QPalette::Active, QPalette::Text, *look.text);
            palette.setColor(QPalette::Inactive, QPalette::Text, *look.text);
            label->setForegroundRole(QPalette::Text);
        }
        label->setPalette(palette);
    }
    return label;
}

QPushButton* AddButton(QWidget* parent, const QString& name, const QString& caption,
                       const Twips& place, std::optional<QColor> background, const QFont& font) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setGeometry(ToPixels(place));
    button->setFont(font);
    if (background) {
        QPalette palette = button->palette();
        palette.setColor(QPalette::Button, *background);
        button->setPalette(palette);
    }
    return button;
}

QScrollBar* AddScrollBar(QWidget* parent, const QString& name, const Twips& place,
                         const ScrollRange& range, const QString& accessibleName) {
    auto* bar = new QScrollBar(Qt::Vertical, parent);
    bar->setObjectName(name);
    bar->setGeometry(ToPixels(place));
    bar->setRange(range.minimum, range.maximum);
    bar->setSingleStep(range.step);
    bar->setPageStep(range.step);
    bar->setValue(range.value);
    bar->setTracking(false);
    bar->setFocusPolicy(Qt::StrongFocus);
    bar->setAccessibleName(accessibleName);
    return bar;
}

void SetUpForm(QWidget* form, int widthTwips, int heightTwips, std::uint32_t background) {
    form->setFixedSize(Pixels(widthTwips), Pixels(heightTwips));
    SetBackground(form, Bgr(background));
}

}  // namespace rolmena::look
