#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

#include "screens/look.h"

namespace rolmena {

// The three help windows, one for each working screen.
enum class HelpPage {
    Start,   // `Help`, for `Início`
    Agenda,  // `Help1`, for `Agenda`
    Editor,  // `Help3`, for `Editcanais`
};

// What a help window shows: a drawing of its screen, made of labels, lines,
// filled rectangles, frames and list boxes, and which of them come and go as
// the pointer moves over the drawing. Places are twips in the element's
// container; colours are &H00BBGGRR&.
namespace help {

inline constexpr std::uint32_t kButtonFace = look::kGrey;      // the toolkit's light grey
inline constexpr std::uint32_t kExplanationText = 0x00000080;  // dark red
inline constexpr std::uint32_t kConnector = 0x000000FF;        // red

// Every element lies in the picture area unless it is put in a frame.
inline const QString kPicture = QStringLiteral("Picture1");

enum class Kind {
    Label,            // word-wrapped caption in a rectangle
    Line,             // a connector; lets the pointer through
    FilledRectangle,  // lets the pointer through
    Frame,            // a titled box that holds other elements
    ListBox,          // example items, one per line
};

// How a screen reader is given an element of a drawing.
enum class Reading {
    Text,        // static text: what it stands for, or else its caption
    List,        // a list whose entries are its items
    Group,       // a frame: its title, holding what lies in it
    Decorative,  // left out: it says nothing that is not said otherwise
};

struct FontSpec {
    look::Face face;
    double points;
};

struct Element {
    Kind kind = Kind::Label;
    QString name;
    QString container = kPicture;
    QString caption;  // a label's text or a frame's title
    // A list box's lines; for a label that pictures a list, the entries a
    // screen reader reads from it.
    QStringList items;
    look::Twips place{0, 0, 0, 0};
    QPoint from;  // a line's end points
    QPoint to;
    // None: no background of its own, what lies beneath shows through.
    std::optional<std::uint32_t> background;
    std::uint32_t text = look::kBlack;  // also a line's colour
    bool border = true;
    bool centred = false;
    std::optional<FontSpec> font;  // none: the window's font
    bool visibleAtFirst = true;
    Reading reading = Reading::Text;
    // What the pictured element stands for, told to a screen reader before
    // any explanation. Empty: its caption says it.
    QString meaning;

    Element& In(const QString& frame) {
        container = frame;
        return *this;
    }
    Element& OnBackground(std::uint32_t bgr) {
        background = bgr;
        return *this;
    }
    Element& SeeThrough() {
        background.reset();
        return *this;
    }
    Element& InColour(std::uint32_t bgr) {
        text = bgr;
        return *this;
    }
    Element& NoBorder() {
        border = false;
        return *this;
    }
    Element& Centred() {
        centred = true;
        return *this;
    }
    Element& WithFont(look::Face face, double points) {
        font = FontSpec{face, points};
        return *this;
    }
    Element& HiddenAtFirst() {
        visibleAtFirst = false;
        return *this;
    }
    Element& Means(const char* what) {
        meaning = QString::fromUtf8(what);
        return *this;
    }
    Element& ReadAsList(const QStringList& entries) {
        reading = Reading::List;
        items = entries;
        return *this;
    }
    Element& Decorative() {
        reading = Reading::Decorative;
        return *this;
    }
};

// A set of elements that one pointer-move handler shows or hides.
struct ElementSet {
    QString handler;  // the element whose pointer moves run it
    QStringList elements;
};

// The elements of one container, topmost first.
struct Stacking {
    QString container;
    QStringList topFirst;
};

struct Page {
    HelpPage page;
    QString window;        // also the window's object name
    look::Twips client;    // the client area's place on the screen and its size
    bool sizable = false;  // sizable windows also have a button in the task bar
    look::Twips picture;   // `Picture1` in the client area
    QString drawing;       // what a screen reader is told `Picture1` is
    look::Twips button;    // `Command1` in the client area
    std::optional<std::uint32_t> buttonBackground;
    std::vector<Element> elements;
    std::vector<ElementSet> hotspots;     // each shows its set
    std::vector<ElementSet> backgrounds;  // each hides its set
    std::vector<Stacking> stacking;
};

const Page& PageOf(HelpPage page);

// The caption of every help window's `Command1`.
QString ReturnCaption();

// What a screen reader is told an element is: what it stands for (or its
// caption) and, for a hotspot, the explanations it shows, so that they are
// spoken as it takes the focus.
QString SpokenName(const Page& page, const Element& element);

// The explanations a hotspot shows, each as one line of plain text; empty for
// an element that is no hotspot.
QString Explanations(const Page& page, const QString& hotspot);

// What is wrong with a page's tables: names that are given twice or that name
// no element, elements missing from their container's stacking, sets that
// name elements which are not hidden at first, elements that a screen reader
// would meet with nothing to say. Empty when all is well.
QStringList Inconsistencies(const Page& page);

}  // namespace help
}  // namespace rolmena
