#include "screens/help_window.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <algorithm>
#include <functional>
#include <utility>

#include "screens/look.h"
#include "screens/program_icon.h"
#include "screens/wrapped_caption.h"

namespace rolmena {

namespace {

using namespace look;

// An element that takes pointer moves. It keeps every move to itself, with or
// without a handler: Qt would otherwise pass a move it ignores on to the
// element's container, whose handler would hide explanations.
class PointerMoves {
  public:
    virtual ~PointerMoves() = default;
    void OnPointerMove(std::function<void()> handler) { handler_ = std::move(handler); }

  protected:
    void PointerMoved() const {
        if (handler_) {
            handler_();
        }
    }

  private:
    std::function<void()> handler_;
};

template <typename Base>
class TakesPointer : public Base, public PointerMoves {
  public:
    template <typename... Args>
    explicit TakesPointer(Args&&... args) : Base(std::forward<Args>(args)...) {
        // Moves with no button pressed reach only widgets that track the mouse.
        this->setMouseTracking(true);
        this->setAttribute(Qt::WA_NoMousePropagation);
    }

  protected:
    // The buttons, the modifier keys and the place of the pointer play no part.
    void mouseMoveEvent(QMouseEvent* event) override {
        event->accept();
        PointerMoved();
    }

    // A hotspot takes the keyboard focus too: reaching it by Tab or an arrow
    // key does what the pointer moving onto it does.
    void focusInEvent(QFocusEvent* event) override {
        Base::focusInEvent(event);
        PointerMoved();
        this->update();
    }
    void focusOutEvent(QFocusEvent* event) override {
        Base::focusOutEvent(event);
        this->update();
    }
    void keyPressEvent(QKeyEvent* event) override {
        switch (event->key()) {
            case Qt::Key_Right:
            case Qt::Key_Down:
                this->focusNextChild();
                return;
            case Qt::Key_Left:
            case Qt::Key_Up:
                this->focusPreviousChild();
                return;
            default:
                Base::keyPressEvent(event);
        }
    }
    void paintEvent(QPaintEvent* event) override {
        Base::paintEvent(event);
        if (this->hasFocus()) {
            QPainter painter(this);
            QStyleOptionFocusRect option;
            option.initFrom(this);
            option.rect = this->rect().adjusted(1, 1, -1, -1);
            this->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
        }
    }
};

// The pictured labels read as what they are, static text, to a screen reader;
// Qt would present a plain widget as an empty client area.
const char* const kStaticTextProperty = "rolmenaStaticText";

QAccessibleInterface* StaticTextFactory(const QString& /*className*/, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget != nullptr && widget->property(kStaticTextProperty).toBool()) {
        return new QAccessibleWidget(widget, QAccessible::StaticText);
    }
    return nullptr;
}

// What a screen reader hears for a pictured element: its caption with the
// runs of spaces that laid it out gone, or what a list box pictures.
QString SpokenText(const help::Element& element) {
    if (element.kind == help::Kind::ListBox) {
        return QStringLiteral("lista com ") + element.items.join(QStringLiteral(", "));
    }
    return element.caption.simplified();
}

// A label that wraps its caption as the drawings were laid out: runs of spaces
// keep their width and push the words after them onto the next line, and what
// falls below the bottom edge is cut off.
class CaptionLabel : public QWidget {
  public:
    // Without a background of its own, what lies beneath shows through.
    CaptionLabel(const help::Element& element, QWidget* parent)
        : QWidget(parent),
          caption_(element.caption),
          background_(element.background ? std::optional<QColor>(Bgr(*element.background))
                                         : std::nullopt),
          text_(Bgr(element.text)),
          border_(element.border),
          centred_(element.centred) {}

  protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        if (background_) {
            painter.fillRect(rect(), *background_);
        }
        QRect textArea = rect();
        if (border_) {
            painter.setPen(QPen(Qt::black, 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(rect().adjusted(0, 0, -1, -1));
            textArea.adjust(1, 1, -1, -1);
        }
        painter.setClipRect(textArea);
        painter.setFont(font());
        painter.setPen(text_);
        const QFontMetrics metrics(font());
        const QStringList lines = WrapCaption(
            caption_, textArea.width(),
            [&metrics](const QString& text) { return metrics.horizontalAdvance(text); });
        int top = textArea.top();
        for (const QString& line : lines) {
            if (top > textArea.bottom()) {
                break;
            }
            int left = textArea.left();
            if (centred_) {
                left += (textArea.width() - metrics.horizontalAdvance(line)) / 2;
            }
            painter.drawText(left, top + metrics.ascent(), line);
            top += metrics.height();
        }
    }

  private:
    QString caption_;
    std::optional<QColor> background_;
    QColor text_;
    bool border_;
    bool centred_;
};

using HelpLabel = TakesPointer<CaptionLabel>;

// A list box that shows its items and nothing more: nothing can be selected.
class ItemList : public QFrame {
  public:
    ItemList(const help::Element& element, QWidget* parent)
        : QFrame(parent), items_(element.items), text_(Bgr(element.text)) {
        setFrameStyle(QFrame::Panel | QFrame::Sunken);
        setLineWidth(1);
    }

  protected:
    void paintEvent(QPaintEvent* event) override {
        QFrame::paintEvent(event);
        QPainter painter(this);
        const QRect area = contentsRect().adjusted(1, 0, 0, 0);
        painter.setClipRect(area);
        painter.setFont(font());
        painter.setPen(text_);
        const QFontMetrics metrics(font());
        int top = area.top();
        for (const QString& item : items_) {
            painter.drawText(area.left(), top + metrics.ascent(), item);
            top += metrics.height();
        }
    }

  private:
    QStringList items_;
    QColor text_;
};

// A frame of the drawing, drawn as the screens' own frames are.
class TitledFrame : public QWidget {
  public:
    TitledFrame(const help::Element& element, QWidget* parent)
        : QWidget(parent), title_(element.caption), text_(Bgr(element.text)) {}

  protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        DrawTitledFrame(painter, *this, title_, text_);
    }

  private:
    QString title_;
    QColor text_;
};

// A connector line, one pixel wide. The pointer passes through it.
class ConnectorLine : public QWidget {
  public:
    ConnectorLine(QPoint from, QPoint to, QColor colour, QWidget* parent)
        : QWidget(parent), colour_(colour) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        const QRect bounds(QPoint(std::min(from.x(), to.x()), std::min(from.y(), to.y())),
                           QPoint(std::max(from.x(), to.x()), std::max(from.y(), to.y())));
        setGeometry(bounds);
        from_ = from - bounds.topLeft();
        to_ = to - bounds.topLeft();
    }

  protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        painter.setPen(QPen(colour_, 1));
        painter.drawLine(from_, to_);
    }

  private:
    QColor colour_;
    QPoint from_;
    QPoint to_;
};

// A rectangle filled with its colour inside a thin black outline. The pointer
// passes through it.
class FilledRectangle : public QWidget {
  public:
    FilledRectangle(QColor fill, QWidget* parent) : QWidget(parent), fill_(fill) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

  protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(fill_);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }

  private:
    QColor fill_;
};

QPoint ToPixels(QPoint twips) {
    return QPoint(Pixels(twips.x()), Pixels(twips.y()));
}

// The font of every element that names none, the explanations among them. The
// screens' own face is too wide for the explanations' fixed boxes: in this
// one, a little smaller, every explanation breaks into the lines its runs of
// spaces were laid out for.
QFont WindowFont() {
    QFont font;
    font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("DejaVu Sans Condensed")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(qRound(7.5 * 96.0 / 72.0));  // 7.5 points
    font.setBold(true);
    return font;
}

// Fixed windows are kept out of the task bar; the sizable one has a button
// there. None can be minimized or maximized.
Qt::WindowFlags FlagsFor(const help::Page& page) {
    return (page.sizable ? Qt::Window : Qt::Tool) | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
}

}  // namespace

HelpWindow::HelpWindow(HelpPage page) : QWidget(nullptr), page_(page) {
    const help::Page& layout = help::PageOf(page);
    setWindowFlags(FlagsFor(layout));
    setObjectName(layout.window);
    setWindowTitle(QStringLiteral("Ajuda"));
    setWindowIcon(ProgramIcon());
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(WindowFont());
    SetBackground(this, Bgr(kWhite));

    static const bool factoryInstalled = [] {
        QAccessible::installFactory(StaticTextFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);

    const QRect client = look::ToPixels(layout.client);
    setGeometry(client);
    if (!layout.sizable) {
        setFixedSize(client.size());
    }

    BuildDrawing(layout);

    QPushButton* back =
        AddButton(this, QStringLiteral("Command1"), help::ReturnCaption(), layout.button,
                  layout.buttonBackground ? std::optional<QColor>(Bgr(*layout.buttonBackground))
                                          : std::nullopt);
    connect(back, &QPushButton::clicked, this, &HelpWindow::Command1_Click);
    OrderHotspots(layout, back);
}

void HelpWindow::OrderHotspots(const help::Page& layout, QWidget* back) {
    // Each hotspot is named by what it pictures and described by the
    // explanations it shows.
    QList<QWidget*> hotspots;
    for (const help::ElementSet& hotspot : layout.hotspots) {
        QWidget* widget = elements_.value(hotspot.handler);
        if (widget == nullptr) {
            continue;
        }
        QStringList explanations;
        for (const QString& name : hotspot.elements) {
            const auto element =
                std::find_if(layout.elements.begin(), layout.elements.end(),
                             [&name](const help::Element& e) { return e.name == name; });
            if (element != layout.elements.end() && element->kind == help::Kind::Label) {
                explanations.append(element->caption.simplified());
            }
        }
        const QString known = widget->accessibleDescription();
        widget->setAccessibleDescription(known.isEmpty() ? explanations.join(QLatin1Char(' '))
                                                         : known + QLatin1Char(' ') +
                                                               explanations.join(QLatin1Char(' ')));
        widget->setFocusPolicy(Qt::StrongFocus);
        if (!hotspots.contains(widget)) {
            hotspots.append(widget);
        }
    }
    // Tab and the arrow keys go through them in reading order: from the top
    // down, and from left to right along a row.
    std::stable_sort(hotspots.begin(), hotspots.end(), [this](QWidget* a, QWidget* b) {
        const QPoint first = a->mapTo(this, QPoint(0, 0));
        const QPoint second = b->mapTo(this, QPoint(0, 0));
        return first.y() != second.y() ? first.y() < second.y() : first.x() < second.x();
    });
    QWidget* previous = back;
    for (QWidget* hotspot : hotspots) {
        setTabOrder(previous, hotspot);
        previous = hotspot;
    }
    // The window opens with the focus on its button, so that no explanation
    // shows before the user goes to one.
    back->setFocus();
}

void HelpWindow::BuildDrawing(const help::Page& layout) {
    auto* picture = new TakesPointer<QWidget>(this);
    picture->setObjectName(help::kPicture);
    picture->setGeometry(look::ToPixels(layout.picture));
    SetBackground(picture, Bgr(kWhite));
    elements_.insert(help::kPicture, picture);

    // A frame comes before what it holds.
    for (const help::Element& element : layout.elements) {
        QWidget* container = elements_.value(element.container);
        Q_ASSERT(container != nullptr);
        QWidget* widget = AddElement(element, container);
        widget->setObjectName(element.name);
        widget->setVisible(element.visibleAtFirst);
        elements_.insert(element.name, widget);
    }

    for (const help::Stacking& stacking : layout.stacking) {
        for (auto name = stacking.topFirst.crbegin(); name != stacking.topFirst.crend(); ++name) {
            if (QWidget* widget = elements_.value(*name)) {
                widget->raise();
            }
        }
    }

    const auto handle = [this](const QString& name, std::function<void()> handler) {
        auto* target = dynamic_cast<PointerMoves*>(elements_.value(name));
        Q_ASSERT(target != nullptr);
        if (target != nullptr) {
            target->OnPointerMove(std::move(handler));
        }
    };
    for (const help::ElementSet& hotspot : layout.hotspots) {
        handle(hotspot.handler, [this, set = hotspot.elements] { SetVisible(set, true); });
    }
    for (const help::ElementSet& background : layout.backgrounds) {
        handle(background.handler, [this, set = background.elements] { SetVisible(set, false); });
    }
}

QWidget* HelpWindow::AddElement(const help::Element& element, QWidget* container) {
    QWidget* widget = nullptr;
    switch (element.kind) {
        case help::Kind::Label:
            widget = new HelpLabel(element, container);
            break;
        case help::Kind::Line:
            return new ConnectorLine(ToPixels(element.from), ToPixels(element.to),
                                     Bgr(element.text), container);
        case help::Kind::FilledRectangle:
            widget = new FilledRectangle(Bgr(element.background.value_or(kWhite)), container);
            break;
        case help::Kind::Frame:
            widget = new TakesPointer<TitledFrame>(element, container);
            break;
        case help::Kind::ListBox:
            widget = new TakesPointer<ItemList>(element, container);
            break;
    }
    widget->setGeometry(look::ToPixels(element.place));
    // Marked before it is named: naming it makes Qt build its accessible
    // interface, and the mark decides which one.
    if (element.kind == help::Kind::Label) {
        widget->setProperty(kStaticTextProperty, true);
    }
    widget->setAccessibleName(SpokenText(element));
    if (element.font) {
        QFont font = Font(element.font->face, element.font->points);
        if (element.font->face == Face::CourierNew) {
            // Whole-pixel character widths, as on the screens the drawings
            // were laid out on: the fixed-width captions count on how many
            // characters a line holds.
            font.setHintingPreference(QFont::PreferFullHinting);
        }
        widget->setFont(font);
    }
    if (element.kind == help::Kind::Frame || element.kind == help::Kind::ListBox) {
        SetBackground(widget, Bgr(element.background.value_or(kWhite)));
    }
    return widget;
}

void HelpWindow::SetVisible(const QStringList& names, bool visible) {
    for (const QString& name : names) {
        if (QWidget* widget = elements_.value(name)) {
            widget->setVisible(visible);
        }
    }
}

void HelpWindow::Command1_Click() {
    hide();
}

void HelpWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        Command1_Click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void HelpWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    emit Discarded();
}

}  // namespace rolmena
