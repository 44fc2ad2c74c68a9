#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QRect>
#include <QString>
#include <cstdint>
#include <optional>

class QAbstractItemView;
class QLabel;
class QPainter;
class QPushButton;
class QScrollBar;
class QWidget;

// How the screens are drawn: every place and size is written in twips, every
// colour as &H00BBGGRR& (red in the lowest byte), every font by the face it was
// designed with. These helpers turn them into pixels, QColors and the closest
// faces this machine has, so that screen code never holds a pixel literal.
namespace rolmena {
class Selector;
}

namespace rolmena::look {

inline constexpr int kTwipsPerPixel = 15;  // 1440 twips to the inch at 96 pixels to the inch

// Rounds to the nearest pixel, half a pixel away from zero, on either side of
// the container's edge.
constexpr int Pixels(int twips) {
    return twips >= 0 ? (twips + kTwipsPerPixel / 2) / kTwipsPerPixel
                      : -((-twips + kTwipsPerPixel / 2) / kTwipsPerPixel);
}

// A control's place (left, top) and size (width × height) in its container.
struct Twips {
    int left;
    int top;
    int width;
    int height;
};

QRect ToPixels(const Twips& place);

// &H00BBGGRR& as written in a screen design.
inline QColor Bgr(std::uint32_t bgr) {
    return QColor::fromRgb(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

inline constexpr std::uint32_t kScreenBackground = 0x0080C0FF;  // light orange
inline constexpr std::uint32_t kTitleBackground = 0x00C0FFFF;   // pale yellow
inline constexpr std::uint32_t kTitleText = 0x000080FF;         // orange
inline constexpr std::uint32_t kLightGrey = 0x00E0E0E0;
inline constexpr std::uint32_t kGrey = 0x00C0C0C0;
inline constexpr std::uint32_t kWhite = 0x00FFFFFF;
inline constexpr std::uint32_t kBlack = 0x00000000;
inline constexpr std::uint32_t kBlue = 0x00FF0000;
inline constexpr std::uint32_t kRed = 0x000000FF;
inline constexpr std::uint32_t kGreen = 0x00008000;

// The faces the screens were designed with; each falls back to a
// metric-compatible face where it is missing.
enum class Face {
    MsSansSerif,
    TimesNewRoman,
    CourierNew,
};

// Sizes are points at 96 pixels to the inch, so text keeps its place inside
// controls whose sizes are fixed in pixels.
QFont Font(Face face, double points, bool bold = true);

// The fonts most controls use.
QFont DialogFont();  // "MS Sans Serif" 8.25 bold
QFont ListFont();    // "Courier New" 8.25 bold

// The colours every screen is drawn with, whatever the desktop's theme: the
// light grey buttons, white fields and black text of the design, in every
// colour group.
const QPalette& DesignedPalette();
// Gives a window and everything in it the designed palette; the background the
// window paints for itself and the colours its controls set for themselves
// stay theirs.
void PinPalette(QWidget* window);
// One look on every desktop, for the whole program: the Fusion style with the
// designed palette, in Qt's own boxes, menus and tooltips too.
void UseDesignedLook();

// The background a widget paints behind its content; entry fields and lists
// keep their own white.
void SetBackground(QWidget* widget, QColor colour);
// Text colour while enabled; a disabled control keeps the greyed text.
void SetTextColour(QWidget* widget, QColor colour);

struct LabelLook {
    QFont font = DialogFont();
    std::optional<QColor> background;  // none: the container's background shows
    std::optional<QColor> text;
    bool border = false;  // a single black line around the label
    Qt::Alignment alignment = Qt::AlignLeft;
    bool wordWrap = true;  // captions wrap at spaces within the label's fixed size

    LabelLook& WithFont(const QFont& value) {
        font = value;
        return *this;
    }
    LabelLook& OnBackground(std::uint32_t bgr) {
        background = Bgr(bgr);
        return *this;
    }
    LabelLook& InColour(std::uint32_t bgr) {
        text = Bgr(bgr);
        return *this;
    }
    LabelLook& Bordered() {
        border = true;
        return *this;
    }
    LabelLook& Centred() {
        alignment = Qt::AlignHCenter;
        return *this;
    }
    LabelLook& OnOneLine() {
        wordWrap = false;
        return *this;
    }
};

// The big "Grelmo" title and the owner's name: orange on pale yellow, framed,
// centred, "Times New Roman" bold.
LabelLook TitleLook(double points);

QLabel* AddLabel(QWidget* parent, const QString& name, const QString& caption, const Twips& place,
                 const LabelLook& look);

// Centred while the label's one line of caption fits in it; a wider caption
// starts at the label's left edge, so that its beginning shows, not its middle.
void CentreWhileItFits(QLabel* label);

QPushButton* AddButton(QWidget* parent, const QString& name, const QString& caption,
                       const Twips& place, std::optional<QColor> background = std::nullopt,
                       const QFont& font = DialogFont());

// A frame: a box with its title set into its top border, on `background`,
// that holds the controls made in it. They are placed from its top-left
// corner and cut off at its edges. A screen reader hears it as a group named
// by its title.
QWidget* AddFrame(QWidget* parent, const QString& name, const QString& title, const Twips& place,
                  std::uint32_t background);

// How every frame draws itself, in the help windows' drawings too: an etched
// box whose top edge runs through the middle of the title's line, broken
// where the title stands on the frame's own background.
void DrawTitledFrame(QPainter& painter, const QWidget& frame, const QString& title,
                     QColor titleColour);

// A list box in the lists' "Courier New", in `text` colour unless none is
// given. `accessibleName` names a list that shows; a hidden one needs none.
void SetUpList(QAbstractItemView* list, const QString& name, const Twips& place,
               std::optional<std::uint32_t> text, const QString& accessibleName);
template <typename List>
List* AddList(QWidget* parent, const QString& name, const Twips& place,
              std::optional<std::uint32_t> text = std::nullopt,
              const QString& accessibleName = QString()) {
    auto* list = new List(parent);
    SetUpList(list, name, place, text, accessibleName);
    return list;
}

struct ScrollRange {
    int minimum;
    int maximum;
    int step;  // the small and the large step
    int value;
};

// A vertical scroll bar, minimum at the top, that reports a thumb drag once, on
// release. `accessibleName` is the heading that labels it.
Selector* AddScrollBar(QWidget* parent, const QString& name, const Twips& place,
                       const ScrollRange& range, const QString& accessibleName);

// A window's client area of a fixed design size, with the screens' background.
void SetUpForm(QWidget* form, int widthTwips, int heightTwips, std::uint32_t background);

// Puts a window's client area, not its frame, at its design place on the
// screen, at the size it has or would have when first shown.
void PlaceWindow(QWidget* window, int leftTwips, int topTwips);

}  // namespace rolmena::look
