// A click on a window's close box while a message or input box is open, or a
// moment before its OK was handled, is carried out once the box has gone.

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "platform/qt/close_requests.h"

namespace rolmena {
namespace {

// A screen that writes down when it is asked to close.
class Screen : public QWidget {
  public:
    explicit Screen(std::vector<std::string>& log) : log_(log) {}

  protected:
    void closeEvent(QCloseEvent* event) override {
        log_.push_back("close");
        event->accept();
    }

  private:
    std::vector<std::string>& log_;
};

class CloseRequestsTest : public ::testing::Test {
  protected:
    CloseRequestsTest() : screen_(log_) {
        screen_.setWindowTitle(QStringLiteral("screen"));
        screen_.show();
    }

    // A box over the screen, as the program's code opens one: modal, waiting
    // for the answer. `whileOpen` runs while it is up, then it is answered.
    void AskInABox(const std::function<void(QMessageBox&)>& whileOpen) {
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Rolmena"), QStringLiteral("?"),
                        QMessageBox::Ok, &screen_);
        QTimer::singleShot(0, &box, [&box, &whileOpen] {
            whileOpen(box);
            box.accept();
            // The box is gone, but its event loop may still run what was
            // posted before it returns to the code that opened it.
            QCoreApplication::processEvents();
        });
        box.exec();
        log_.push_back("box answered");
    }

    QWindow* ScreenWindow() { return screen_.windowHandle(); }

    // Runs what was posted so far, the deferred close requests among it.
    static void RunPostedEvents() {
        bool reached = false;
        QTimer::singleShot(0, [&reached] { reached = true; });
        ASSERT_TRUE(QTest::qWaitFor([&reached] { return reached; }, 10000));
    }

    CloseRequests requests_;
    std::vector<std::string> log_;
    Screen screen_;
};

TEST_F(CloseRequestsTest, ARequestWhileABoxIsOpenIsCarriedOutAfterTheCodeThatAsked) {
    bool kept = false;
    AskInABox([&](QMessageBox&) { kept = requests_.Request(ScreenWindow()); });
    EXPECT_TRUE(kept);
    // The code that opened the box goes on to its end before the screen
    // closes: a second question comes first.
    EXPECT_TRUE(screen_.isVisible());
    AskInABox([](QMessageBox&) {});
    EXPECT_TRUE(screen_.isVisible());

    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen_.isVisible(); }, 10000));
    EXPECT_EQ(log_, (std::vector<std::string>{"box answered", "box answered", "close"}));
}

TEST_F(CloseRequestsTest, WindowsNoBoxKeepsAwayAreLeftToQt) {
    EXPECT_FALSE(CloseRequests::IsBlocked(ScreenWindow()));
    EXPECT_FALSE(requests_.Request(ScreenWindow()));

    bool boxKept = true;
    bool boxBlocked = true;
    AskInABox([&](QMessageBox& box) {
        boxBlocked = CloseRequests::IsBlocked(box.windowHandle());
        boxKept = requests_.Request(box.windowHandle());
    });
    EXPECT_FALSE(boxBlocked);
    EXPECT_FALSE(boxKept);

    // Nothing was kept, so nothing closes later.
    RunPostedEvents();
    EXPECT_TRUE(screen_.isVisible());
    EXPECT_EQ(log_, std::vector<std::string>{"box answered"});
}

TEST_F(CloseRequestsTest, AScreenThatWentAwayMeanwhileIsNotClosed) {
    AskInABox([&](QMessageBox&) { EXPECT_TRUE(requests_.Request(ScreenWindow())); });
    // The answer took the user to another screen.
    screen_.hide();

    RunPostedEvents();
    EXPECT_EQ(log_, std::vector<std::string>{"box answered"});
}

}  // namespace
}  // namespace rolmena
