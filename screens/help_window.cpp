#include "screens/help_window.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <algorithm>
#include <functional>
#include <optional>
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

// --- What a screen reader is given -------------------------------------------
//
// Qt would present every widget of a drawing as an empty client area. Each is
// marked instead with how it is read (help::Reading), and the factory below
// gives it an interface to match: static text, a list of entries, or a group
// (the picture area, a frame) that leaves its decorations out. The mark must
// be set before the widget is named: naming it makes Qt build its interface.

const char* const kReadingProperty = "rolmenaReading";
const char* const kEntriesProperty = "rolmenaEntries";

void MarkReading(QWidget* widget, help::Reading reading, const QStringList& entries = {}) {
    widget->setProperty(kReadingProperty, int(reading));
    if (reading == help::Reading::List) {
        widget->setProperty(kEntriesProperty, entries);
    }
}

std::optional<help::Reading> ReadingOf(const QObject* object) {
    const QVariant reading = object->property(kReadingProperty);
    if (!reading.isValid()) {
        return std::nullopt;
    }
    return help::Reading(reading.toInt());
}

bool Told(const QObject* object) {
    const auto* widget = qobject_cast<const QWidget*>(object);
    return widget != nullptr && !widget->isWindow() &&
           ReadingOf(widget) != help::Reading::Decorative;
}

QRect GlobalRect(const QWidget* widget) {
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

// A picture area or a frame: what lies in it in reading order (from the top
// down, and from left to right along a row), its decorations left out.
class DrawingGroup : public QAccessibleWidget {
  public:
    explicit DrawingGroup(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Grouping) {}

    int childCount() const override { return int(Contents().size()); }
    QAccessibleInterface* child(int index) const override {
        const QList<QWidget*> contents = Contents();
        return index >= 0 && index < contents.size()
                   ? QAccessible::queryAccessibleInterface(contents.at(index))
                   : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (child == nullptr) {
            return -1;
        }
        return int(Contents().indexOf(qobject_cast<QWidget*>(child->object())));
    }
    // The topmost visible element there, as the pointer finds it.
    QAccessibleInterface* childAt(int x, int y) const override {
        const QObjectList& stacked = widget()->children();  // the bottom first
        for (auto object = stacked.crbegin(); object != stacked.crend(); ++object) {
            auto* element = qobject_cast<QWidget*>(*object);
            if (Told(element) && element->isVisible() && GlobalRect(element).contains(x, y)) {
                return QAccessible::queryAccessibleInterface(element);
            }
        }
        return nullptr;
    }

  private:
    QList<QWidget*> Contents() const {
        QList<QWidget*> contents;
        for (QObject* object : widget()->children()) {
            if (Told(object)) {
                contents.append(static_cast<QWidget*>(object));
            }
        }
        std::stable_sort(contents.begin(), contents.end(), [](QWidget* a, QWidget* b) {
            return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
        });
        return contents;
    }
};

// One entry of a pictured list, on its own line of the drawing.
class DrawnEntry : public QAccessibleInterface {
  public:
    DrawnEntry(QAccessibleInterface* list, const QWidget* widget, int row, QString text)
        : list_(list), widget_(widget), row_(row), text_(std::move(text)) {}

    bool isValid() const override { return list_->isValid(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return list_->window(); }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int /*x*/, int /*y*/) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return list_; }
    QAccessibleInterface* child(int /*index*/) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface* /*child*/) const override { return -1; }
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name ? text_ : QString();
    }
    void setText(QAccessible::Text /*t*/, const QString& /*text*/) override {}
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.readOnly = true;
        // An entry below the list's bottom edge is cut off.
        state.invisible = list_->state().invisible || rect().isEmpty();
        return state;
    }
    // One line of the list's font, from its top inside the border.
    QRect rect() const override {
        if (!widget_->isVisible()) {
            return {};
        }
        const QRect inside = widget_->rect().adjusted(1, 1, -1, -1);
        const int height = QFontMetrics(widget_->font()).height();
        const QRect line(inside.left(), inside.top() + row_ * height, inside.width(), height);
        return line.intersected(inside).translated(widget_->mapToGlobal(QPoint(0, 0)));
    }

  private:
    QAccessibleInterface* list_;
    const QWidget* widget_;  // the list's, which outlives the list's interface
    int row_;
    QString text_;
};

// A pictured list, a list box or a label: a list of its entries, whose items
// can be read one by one but not chosen.
class DrawnList : public QAccessibleWidget {
  public:
    DrawnList(QWidget* widget, const QStringList& entries)
        : QAccessibleWidget(widget, QAccessible::List) {
        for (int row = 0; row < entries.size(); ++row) {
            auto* entry = new DrawnEntry(this, widget, row, entries.at(row));
            entries_.append(entry);
            ids_.append(QAccessible::registerAccessibleInterface(entry));
        }
    }
    ~DrawnList() override {
        // Registered entries belong to Qt's cache, which deletes them.
        for (const QAccessible::Id id : ids_) {
            QAccessible::deleteAccessibleInterface(id);
        }
    }
    DrawnList(const DrawnList&) = delete;
    DrawnList& operator=(const DrawnList&) = delete;

    int childCount() const override { return int(entries_.size()); }
    QAccessibleInterface* child(int index) const override { return entries_.value(index); }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return int(entries_.indexOf(const_cast<QAccessibleInterface*>(child)));
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        for (QAccessibleInterface* entry : entries_) {
            if (entry->rect().contains(x, y)) {
                return entry;
            }
        }
        return nullptr;
    }

  private:
    QList<QAccessibleInterface*> entries_;
    QList<QAccessible::Id> ids_;
};

QAccessibleInterface* DrawingFactory(const QString& /*className*/, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget == nullptr) {
        return nullptr;
    }
    if (qobject_cast<HelpWindow*>(widget) != nullptr) {
        return new QAccessibleWidget(widget, QAccessible::Window);
    }
    const std::optional<help::Reading> reading = ReadingOf(widget);
    if (!reading) {
        return nullptr;
    }
    switch (*reading) {
        case help::Reading::Text:
            return new QAccessibleWidget(widget, QAccessible::StaticText);
        case help::Reading::List:
            return new DrawnList(widget, widget->property(kEntriesProperty).toStringList());
        case help::Reading::Group:
            return new DrawingGroup(widget);
        case help::Reading::Decorative:
            break;
    }
    return nullptr;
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
        QAccessible::installFactory(DrawingFactory);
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
    QList<QWidget*> hotspots;
    for (const help::ElementSet& hotspot : layout.hotspots) {
        QWidget* widget = elements_.value(hotspot.handler);
        if (widget == nullptr) {
            continue;
        }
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
    MarkReading(picture, help::Reading::Group);
    picture->setAccessibleName(layout.drawing);
    picture->setGeometry(look::ToPixels(layout.picture));
    SetBackground(picture, Bgr(kWhite));
    elements_.insert(help::kPicture, picture);

    // A frame comes before what it holds.
    for (const help::Element& element : layout.elements) {
        QWidget* container = elements_.value(element.container);
        Q_ASSERT(container != nullptr);
        QWidget* widget = AddElement(layout, element, container);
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

QWidget* HelpWindow::AddElement(const help::Page& layout, const help::Element& element,
                                QWidget* container) {
    QWidget* widget = nullptr;
    switch (element.kind) {
        case help::Kind::Label:
            widget = new HelpLabel(element, container);
            break;
        case help::Kind::Line: {
            auto* line = new ConnectorLine(ToPixels(element.from), ToPixels(element.to),
                                           Bgr(element.text), container);
            MarkReading(line, element.reading);
            return line;
        }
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
    MarkReading(widget, element.reading, element.items);
    if (element.reading != help::Reading::Decorative) {
        // A hotspot's explanations are spoken as part of its name, which a
        // screen reader reads whatever the role; the description holds them
        // too, for those that show it apart.
        widget->setAccessibleName(help::SpokenName(layout, element));
        widget->setAccessibleDescription(help::Explanations(layout, element.name));
    }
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
