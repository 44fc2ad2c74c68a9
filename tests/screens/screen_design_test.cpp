// The screens as they are drawn: where each window stands, how a frame
// carries its title, and what the owner's label shows of a long name.

#include <QImage>
#include <optional>

#include "screens/help_window.h"
#include "screens/look.h"
#include "screens/screen_fixture.h"

namespace rolmena::testing {
namespace {

using look::Pixels;

class ScreenDesignTest : public ScreenTest {
  protected:
    Editcanais& OpenEditorFor(const std::string& name) {
        OpenAgendaFor(name);
        Click(Button(agenda(), AgendaScreen::kEditarCanais));
        if (flow().EditorScreen() == nullptr) {
            ADD_FAILURE() << "the channel editor did not open";
            throw std::runtime_error("no editor");
        }
        return *flow().EditorScreen();
    }
};

TEST_F(ScreenDesignTest, EachWindowPlacesItsClientAreaAtItsDesignPlace) {
    WriteDataFile("Rolmena.lst", {"Ana"});
    StartProgram();
    EXPECT_EQ(registro()->geometry().topLeft(), QPoint(Pixels(945), Pixels(1035)));
    EXPECT_EQ(registro()->size(), QSize(Pixels(7890), Pixels(5220)));

    Click(Button(registro(), Description::kOk));
    EXPECT_EQ(inicio()->geometry().topLeft(), QPoint(Pixels(1260), Pixels(1710)));

    SelectName("Ana");
    Proceed();
    Click(Button(agenda(), AgendaScreen::kEditarCanais));
    ASSERT_NE(flow().EditorScreen(), nullptr);
    EXPECT_EQ(flow().EditorScreen()->geometry().topLeft(), QPoint(Pixels(1050), Pixels(1455)));
}

// Where a frame's drawing puts its top edge and its title.
struct FrameDrawing {
    int edgeRow;  // the row of the box's top edge
    int titleTop;
    int titleBottom;
    int titleLeft;
    int titleRight;
    bool edgeLeftOfTitle;
    bool edgeRightOfTitle;
};

// Reads the top of a frame's picture, above what it holds: the title is the
// dark ink of its text; the top edge is the row where most of the rest, left
// and right of the title, differs from the background.
std::optional<FrameDrawing> ReadFrame(QWidget* frame) {
    const QImage picture = frame->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb background = picture.pixel(0, 0);
    const int band = std::min(picture.height(), frame->childrenRect().top());
    const auto isInk = [](QRgb pixel) { return qGray(pixel) < 96; };
    const auto isEdge = [&](QRgb pixel) { return pixel != background && !isInk(pixel); };

    FrameDrawing drawing{-1, band, -1, picture.width(), -1, false, false};
    for (int y = 0; y < band; ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (isInk(picture.pixel(x, y))) {
                drawing.titleTop = std::min(drawing.titleTop, y);
                drawing.titleBottom = std::max(drawing.titleBottom, y);
                drawing.titleLeft = std::min(drawing.titleLeft, x);
                drawing.titleRight = std::max(drawing.titleRight, x);
            }
        }
    }
    if (drawing.titleBottom < 0) {
        return std::nullopt;
    }
    const auto besideTitle = [&](int x) { return x < drawing.titleLeft || x > drawing.titleRight; };
    int longestEdge = 0;
    for (int y = 0; y < band; ++y) {
        int edge = 0;
        for (int x = 0; x < picture.width(); ++x) {
            edge += besideTitle(x) && isEdge(picture.pixel(x, y)) ? 1 : 0;
        }
        if (edge > longestEdge) {
            longestEdge = edge;
            drawing.edgeRow = y;
        }
    }
    const int titleWidth = drawing.titleRight - drawing.titleLeft + 1;
    if (longestEdge < (picture.width() - titleWidth) / 2) {
        return std::nullopt;
    }
    for (int x = 0; x < picture.width(); ++x) {
        if (isEdge(picture.pixel(x, drawing.edgeRow))) {
            drawing.edgeLeftOfTitle = drawing.edgeLeftOfTitle || x < drawing.titleLeft;
            drawing.edgeRightOfTitle = drawing.edgeRightOfTitle || x > drawing.titleRight;
        }
    }
    return drawing;
}

void ExpectTitleInTheTopEdge(QWidget* frame) {
    const std::optional<FrameDrawing> drawing = ReadFrame(frame);
    ASSERT_TRUE(drawing.has_value()) << "no title or no top edge found";
    EXPECT_GT(drawing->edgeRow, drawing->titleTop);
    EXPECT_LT(drawing->edgeRow, drawing->titleBottom);
    EXPECT_TRUE(drawing->edgeLeftOfTitle);
    EXPECT_TRUE(drawing->edgeRightOfTitle);
}

// The working screens' frames are drawn as the help windows draw theirs: the
// title stands in a gap of the box's top edge, not above the box.
TEST_F(ScreenDesignTest, FramesSetTheirTitleIntoTheirTopEdge) {
    {
        SCOPED_TRACE("the help window's frame \"Quem é você?\"");
        HelpWindow help(HelpPage::Start);
        help.show();
        ExpectTitleInTheTopEdge(Control(&help, "Frame1"));
    }
    {
        SCOPED_TRACE("the start screen's frame \"Quem é você?\"");
        OpenStartScreen();
        ExpectTitleInTheTopEdge(Control(inicio(), "Frame1"));
    }
    {
        SCOPED_TRACE("the channel editor's frame \"Excluir\"");
        ExpectTitleInTheTopEdge(Control(&OpenEditorFor("Ana"), "Frame1"));
    }
}

// The people file may have been edited by hand: a name wider than the owner's
// label shows its beginning, cut at the right; a name that fits is centred.
TEST_F(ScreenDesignTest, TheOwnersLabelShowsTheBeginningOfANameTooWideForIt) {
    const std::string names[] = {"MariaEduardaDosSantosPereira",
                                 "MariaEduardaDosSantosPereiraDaSilvaCosta", "Ana"};
    WriteDataFile("Rolmena.lst", {names[0], names[1], names[2]});
    OpenStartScreen();
    std::vector<QImage> shown;
    for (const std::string& name : names) {
        SelectName(QString::fromStdString(name));
        Proceed();
        auto* dono = Control<QLabel>(agenda(), "dono");
        EXPECT_EQ(dono->text(), QString::fromStdString(name));
        shown.push_back(dono->grab().toImage().convertToFormat(QImage::Format_RGB32));
        Click(Button(agenda(), "voltar"));
        SettleDeletions();
    }

    // Both long names begin alike, and look alike as far as the label reaches.
    const QImage& longer = shown[1];
    ASSERT_EQ(shown[0].size(), longer.size());
    EXPECT_TRUE(shown[0] == longer) << "the two long names show different parts";

    // The short name's text stands as far from the left edge as from the right.
    const QImage& centred = shown[2];
    const QRgb background = centred.pixel(3, 3);
    int left = centred.width();
    int right = -1;
    for (int y = 2; y < centred.height() - 2; ++y) {
        for (int x = 2; x < centred.width() - 2; ++x) {
            if (centred.pixel(x, y) != background) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    ASSERT_GE(right, left) << "no text seen";
    EXPECT_NEAR(left, centred.width() - 1 - right, 2);
}

}  // namespace
}  // namespace rolmena::testing
