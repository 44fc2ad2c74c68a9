#include "screens/look.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QIcon>
#include <QIconEngine>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QScrollBar>
#include <QStringList>
#include <QStyle>
#include <QToolTip>
#include <functional>
#include <iterator>
#include <optional>

#include "screens/selector.h"

namespace rolmena::look {

QRect ToPixels(const Twips& place) {
    return QRect(Pixels(place.left), Pixels(place.top), Pixels(place.width), Pixels(place.height));
}

QFont Font(Face face, double points, bool bold) {
    QFont font;
    switch (face) {
        case Face::MsSansSerif:
            // Of the faces Linux has, the condensed DejaVu comes closest to the
            // width of this one, which the captions' runs of spaces rely on.
            font.setFamilies({QStringLiteral("MS Sans Serif"),
                              QStringLiteral("Microsoft Sans Serif"),
                              QStringLiteral("DejaVu Sans Condensed"),
                              QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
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

namespace {

// A label with a single black line around it, whatever the colour of its text.
class BorderedLabel : public QLabel {
  public:
    using QLabel::QLabel;

  protected:
    void paintEvent(QPaintEvent* event) override {
        QLabel::paintEvent(event);
        QPainter painter(this);
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

// Return and Enter press the focused button, as Space does. Qt leaves them to
// dialogs, where they press the default button; a screen's own default button
// keeps them for itself.
class ReturnPressesButton : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) {
            return false;
        }
        const auto* key = static_cast<QKeyEvent*>(event);
        auto* button = qobject_cast<QPushButton*>(watched);
        if (button == nullptr || button->isDefault() ||
            (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
            return false;
        }
        if (!key->isAutoRepeat()) {
            button->click();
        }
        return true;
    }
};

// A frame drawn with its title in its top edge, whatever the style would draw.
class TitledFrame : public QGroupBox {
  public:
    TitledFrame(const QString& title, QWidget* parent) : QGroupBox(title, parent) {}

  protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        DrawTitledFrame(painter, *this, title(), palette().color(QPalette::WindowText));
    }
};

}  // namespace

LabelLook TitleLook(double points) {
    return LabelLook()
        .WithFont(Font(Face::TimesNewRoman, points))
        .OnBackground(kTitleBackground)
        .InColour(kTitleText)
        .Bordered()
        .Centred();
}

QLabel* AddLabel(QWidget* parent, const QString& name, const QString& caption, const Twips& place,
                 const LabelLook& look) {
    QLabel* label = look.border ? new BorderedLabel(caption, parent) : new QLabel(caption, parent);
    label->setObjectName(name);
    label->setGeometry(ToPixels(place));
    label->setTextFormat(Qt::PlainText);
    label->setFont(look.font);
    label->setAlignment(look.alignment | Qt::AlignTop);
    label->setWordWrap(look.wordWrap);
    if (look.border) {
        label->setContentsMargins(2, 1, 2, 1);
    }
    if (look.background) {
        SetBackground(label, *look.background);
    }
    if (look.text) {
        SetTextColour(label, *look.text);
    }
    return label;
}

void CentreWhileItFits(QLabel* label) {
    const bool fits =
        label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width();
    label->setAlignment((fits ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);
}

QPushButton* AddButton(QWidget* parent, const QString& name, const QString& caption,
                       const Twips& place, std::optional<QColor> background, const QFont& font) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->installEventFilter(new ReturnPressesButton(button));
    button->setGeometry(ToPixels(place));
    button->setFont(font);
    if (background) {
        QPalette palette = button->palette();
        palette.setColor(QPalette::Button, *background);
        button->setPalette(palette);
    }
    return button;
}

QWidget* AddFrame(QWidget* parent, const QString& name, const QString& title, const Twips& place,
                  std::uint32_t background) {
    auto* frame = new TitledFrame(title, parent);
    frame->setObjectName(name);
    frame->setGeometry(ToPixels(place));
    frame->setFont(DialogFont());
    SetBackground(frame, Bgr(background));
    SetTextColour(frame, Bgr(kBlack));
    return frame;
}

void DrawTitledFrame(QPainter& painter, const QWidget& frame, const QString& title,
                     QColor titleColour) {
    const QFontMetrics metrics(frame.font());
    const QRect box = frame.rect().adjusted(0, metrics.height() / 2, -2, -2);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Bgr(0x00808080), 1));
    painter.drawRect(box);
    painter.setPen(QPen(Qt::white, 1));
    painter.drawRect(box.translated(1, 1));

    const int titleLeft = metrics.horizontalAdvance(QLatin1Char(' ')) * 2;
    const QRect titleArea(titleLeft, 0, metrics.horizontalAdvance(title) + 2, metrics.height());
    painter.fillRect(titleArea, frame.palette().color(QPalette::Window));
    painter.setFont(frame.font());
    painter.setPen(titleColour);
    painter.drawText(titleArea.left() + 1, metrics.ascent(), title);
}

void SetUpList(QAbstractItemView* list, const QString& name, const Twips& place,
               std::optional<std::uint32_t> text, const QString& accessibleName) {
    list->setObjectName(name);
    list->setGeometry(ToPixels(place));
    list->setFont(ListFont());
    if (text) {
        SetTextColour(list, Bgr(*text));
    }
    if (!accessibleName.isEmpty()) {
        list->setAccessibleName(accessibleName);
    }
}

Selector* AddScrollBar(QWidget* parent, const QString& name, const Twips& place,
                       const ScrollRange& range, const QString& accessibleName) {
    auto* bar = new Selector(parent);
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

namespace {

// Every colour role of the designed palette: the light grey of Qt's own light
// look, white fields, black text. Active and inactive windows look the same.
struct RoleColours {
    QPalette::ColorRole role;
    QRgb enabled;
    QRgb disabled;
};

constexpr RoleColours kDesignedColours[] = {
    {QPalette::WindowText, 0xFF000000, 0xFFBEBEBE},
    {QPalette::Button, 0xFFEFEFEF, 0xFFEFEFEF},
    {QPalette::Light, 0xFFFFFFFF, 0xFFFFFFFF},
    {QPalette::Midlight, 0xFFCACACA, 0xFFCACACA},
    {QPalette::Dark, 0xFF9F9F9F, 0xFFBEBEBE},
    {QPalette::Mid, 0xFFB8B8B8, 0xFFB8B8B8},
    {QPalette::Text, 0xFF000000, 0xFFBEBEBE},
    {QPalette::BrightText, 0xFFFFFFFF, 0xFFFFFFFF},
    {QPalette::ButtonText, 0xFF000000, 0xFFBEBEBE},
    {QPalette::Base, 0xFFFFFFFF, 0xFFEFEFEF},
    {QPalette::Window, 0xFFEFEFEF, 0xFFEFEFEF},
    {QPalette::Shadow, 0xFF767676, 0xFFB1B1B1},
    {QPalette::Highlight, 0xFF308CC6, 0xFF919191},
    {QPalette::HighlightedText, 0xFFFFFFFF, 0xFFFFFFFF},
    {QPalette::Link, 0xFF0000FF, 0xFF0000FF},
    {QPalette::LinkVisited, 0xFFFF00FF, 0xFFFF00FF},
    {QPalette::AlternateBase, 0xFFF7F7F7, 0xFFF7F7F7},
    {QPalette::ToolTipBase, 0xFFFFFFDC, 0xFFFFFFDC},
    {QPalette::ToolTipText, 0xFF000000, 0xFF000000},
    {QPalette::PlaceholderText, 0x80000000, 0x80000000},
};
static_assert(std::size(kDesignedColours) == QPalette::NColorRoles - 1,  // less NoRole
              "every colour role has its designed colours");

}  // namespace

const QPalette& DesignedPalette() {
    // Fixed colours, never the style's or the desktop's: a dark desktop theme
    // hands Qt's styles a dark palette of their own.
    static const QPalette designed = [] {
        QPalette palette;
        for (const RoleColours& colours : kDesignedColours) {
            for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
                palette.setColor(group, colours.role, QColor::fromRgba(colours.enabled));
            }
            palette.setColor(QPalette::Disabled, colours.role, QColor::fromRgba(colours.disabled));
        }
        return palette;
    }();
    return designed;
}

void PinPalette(QWidget* window) {
    QPalette pinned = DesignedPalette();
    // A window that paints its own background keeps it.
    if (window->autoFillBackground()) {
        for (const QPalette::ColorGroup group :
             {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            pinned.setBrush(group, QPalette::Window,
                            window->palette().brush(group, QPalette::Window));
        }
    }
    window->setPalette(pinned);
}

namespace {

// An icon of the style's own, read when it is first drawn or looked at.
class IconOnFirstUse : public QIconEngine {
  public:
    explicit IconOnFirstUse(std::function<QIcon()> read) : read_(std::move(read)) {}

    QIconEngine* clone() const override { return new IconOnFirstUse(read_); }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override {
        return Icon().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return Icon().availableSizes(mode, state);
    }
    QString iconName() override { return Icon().name(); }
    bool isNull() override { return Icon().isNull(); }
    void addPixmap(const QPixmap& pixmap, QIcon::Mode mode, QIcon::State state) override {
        Icon().addPixmap(pixmap, mode, state);
    }
    void addFile(const QString& fileName, const QSize& size, QIcon::Mode mode,
                 QIcon::State state) override {
        Icon().addFile(fileName, size, mode, state);
    }

  private:
    QIcon& Icon() {
        if (!icon_) {
            icon_ = read_();
        }
        return *icon_;
    }

    std::function<QIcon()> read_;
    std::optional<QIcon> icon_;
};

// Fusion, with the buttons of a box in the design's order, "OK" before
// "Cancelar" and "Sim" before "Não", whatever the desktop's own custom.
class DesignedStyle : public QProxyStyle {
  public:
    DesignedStyle() : QProxyStyle(QStringLiteral("Fusion")) {}

    // Some of Qt's icons come from image files, and reading one makes Qt load
    // every image format it has to tell what the file holds. Each window's
    // menu bar asks for the icon of its overflow button, which shows only on
    // a bar too narrow for its menus: the icons are read when first used.
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option,
                       const QWidget* widget) const override {
        if (option != nullptr) {
            return QProxyStyle::standardIcon(icon, option, widget);
        }
        return QIcon(new IconOnFirstUse([base = QPointer<QStyle>(baseStyle()), icon,
                                         widget = QPointer<const QWidget>(widget)] {
            return base ? base->standardIcon(icon, nullptr, widget.data()) : QIcon();
        }));
    }

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_DialogButtonLayout) {
            return QDialogButtonBox::WinLayout;
        }
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

}  // namespace

void UseDesignedLook() {
    QApplication::setStyle(new DesignedStyle);
    // Qt's own boxes, menus and tooltips take the application's palette; the
    // tooltips keep one of their own, taken from the desktop.
    QApplication::setPalette(DesignedPalette());
    QToolTip::setPalette(DesignedPalette());
    // Menus and boxes speak in the system face of the design, not in the
    // desktop's, whose size would change the windows' own.
    QApplication::setFont(Font(Face::MsSansSerif, 8.25, false));
    // Qt's own icons in boxes, menus and the file box: those of a desktop
    // theme, drawn for its own colours, can vanish on the designed ones.
    // Nothing but the programs' own icons lies in the base theme.
    QIcon::setThemeName(QStringLiteral("hicolor"));
}

void SetUpForm(QWidget* form, int widthTwips, int heightTwips, std::uint32_t background) {
    form->setFixedSize(Pixels(widthTwips), Pixels(heightTwips));
    SetBackground(form, Bgr(background));
}

void PlaceWindow(QWidget* window, int leftTwips, int topTwips) {
    // move() would place the frame; a geometry is the client area's.
    if (!window->testAttribute(Qt::WA_Resized)) {
        window->adjustSize();
    }
    window->setGeometry(QRect(QPoint(Pixels(leftTwips), Pixels(topTwips)), window->size()));
}

}  // namespace rolmena::look
