// The Qt host on the offscreen platform: what its windows paint from the model,
// where they stand, the text box's two-way sync and KeyPress, the key codes,
// the blank web view when no web helper is beside the program, and the page drawn from
// the helper's pictures where its window cannot be taken in.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>

#include "qt/display.h"
#include "qt/drawn_page.h"
#include "qt/keys.h"
#include "qt/qt_host.h"
#include "qt/screen_window.h"
#include "runtime/desktop.h"

namespace vl {
namespace {

constexpr Color kRed = 0xFF0000, kBlue = 0x0000FF, kGreen = 0x00FF00;

// A screen made for these tests: every kind of drawing on a black ground.
Design canvasDesign() {
    return {{"canvas", 1500, 1200, 3000, 3000, kBlack},
            {
                label("opaque", "").at(150, 150, 300, 300).backColor(kRed),
                label("wrapped", "WWWW WWWW WWWW WWWW").at(600, 150, 600, 255).foreColor(kWhite).clear(),
                label("under", "").at(1500, 150, 600, 600).backColor(kGreen),
                line("thick").from(150, 1200, 1350, 1200).color(kBlue).width_(3),
                closeBox("box", 1500, 1200),
                label("grey", "MMMM").at(150, 1500, 1200, 600).face(fonts::courier, 24).foreColor(kBlack)
                    .backColor(kWhite).disabled(),
                image("ball", "level1").at(1500, 1500, 900, 900),
                pictureBox("cover").at(1800, 300, 600, 300).backColor(kBlack),
                textBox("entry").at(150, 2400, 1800, 300),
            }};
}

class Canvas : public Screen {
public:
    explicit Canvas(Desktop& d) : Screen(d, canvasDesign()) {
        onKeyPress("entry", [](int& ch) {
            if (ch == 'x') ch = 0;  // swallowed
            if (ch == 'y') ch = 'Y';  // changed
        });
    }
};

class QtHostTest : public ::testing::Test {
protected:
    QtHostTest() : desk(host, host.now()) {
        host.attach(desk);
        desk.add<Canvas>();
        host.dispatch([&] { desk.open("canvas"); });
    }
    qt::ScreenWindow& window() { return *host.windowOf(desk.screen("canvas")); }
    QImage shot() { return window().grab().toImage().convertToFormat(QImage::Format_RGB32); }
    Control& c(const char* name) { return desk.screen("canvas")[name]; }

    QtHost host;
    Desktop desk;
};

QRgb rgb(Color c) { return 0xFF000000u | c; }

TEST_F(QtHostTest, WindowStandsAtTheDesignPositionAndFollowsTheHeight) {
    // Twips / 15 for position and size; only the height changes at run time.
    EXPECT_EQ(window().geometry(), QRect(100, 80, 200, 200));
    EXPECT_EQ(window().windowTitle(), "VORLANE 2");
    EXPECT_TRUE(window().windowFlags() & Qt::FramelessWindowHint);
    desk.screen("canvas").setHeight(4500);
    host.refresh();
    EXPECT_EQ(window().size(), QSize(200, 300));
}

TEST_F(QtHostTest, PaintsLabelsLinesFramesAndPicturesFromTheModel) {
    // Opaque backs, lines at their width, the sunken frame, pictures at their own
    // size, picture boxes over what they overlap, nothing drawn outside a label.
    const QImage img = shot();
    EXPECT_EQ(img.pixel(15, 15), rgb(kRed));
    EXPECT_EQ(img.pixel(35, 15), rgb(kBlack)) << "the wrapped caption stays inside its one-line label";
    EXPECT_EQ(img.pixel(105, 15), rgb(kGreen));
    EXPECT_EQ(img.pixel(125, 25), rgb(kBlack)) << "the picture box covers the label under it";
    for (int y : {79, 80, 81}) EXPECT_EQ(img.pixel(40, y), rgb(kBlue)) << "3-pixel line, row " << y;
    EXPECT_EQ(img.pixel(40, 83), rgb(kBlack));
    EXPECT_EQ(img.pixel(100, 80), qRgb(0x80, 0x80, 0x80)) << "frame: shadow top left";
    EXPECT_EQ(img.pixel(108, 88), rgb(kWhite)) << "frame: light bottom right";
    EXPECT_EQ(img.pixel(104, 84), rgb(kBlack)) << "the close box is transparent inside";
    const QImage ball(":/pictures/level1");
    ASSERT_FALSE(ball.isNull());
    EXPECT_EQ(QImage(":/pictures/icon").size(), QSize(32, 32)) << "the program's icon decodes";
    EXPECT_EQ(img.pixel(113, 113), ball.convertToFormat(QImage::Format_RGB32).pixel(13, 13));
    EXPECT_EQ(img.pixel(100 + 40, 100 + 40), rgb(kBlack)) << "the picture is not stretched to its control";

    bool wrappedInk = false;  // "WWWW" shows light ink inside the label
    for (int x = 40; x < 80; ++x)
        for (int y = 10; y < 27; ++y) wrappedInk |= qGray(img.pixel(x, y)) > 160;
    EXPECT_TRUE(wrappedInk);
}

TEST_F(QtHostTest, DisabledCaptionsAreGreyedNotInTheirColour) {
    // A disabled label draws its caption greyed; enabled it draws in its fore colour.
    auto inkOf = [&](const QImage& img) {
        QSet<QRgb> ink;
        for (int x = 10; x < 90; ++x)
            for (int y = 100; y < 140; ++y)
                if (img.pixel(x, y) != rgb(kWhite)) ink.insert(img.pixel(x, y));
        return ink;
    };
    const auto grey = inkOf(shot());
    EXPECT_FALSE(grey.contains(rgb(kBlack)));
    EXPECT_TRUE(grey.contains(qRgb(0x80, 0x80, 0x80)));
    c("grey").setEnabled(true);
    host.refresh();
    EXPECT_TRUE(inkOf(shot()).contains(rgb(kBlack)));
}

TEST_F(QtHostTest, TextBoxSyncsBothWaysAndItsKeyPressMaySwallowOrChangeKeys) {
    // Model text shows in the line edit; typing goes through KeyPress first.
    QLineEdit* edit = window().lineEdit(c("entry").id());
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->geometry(), QRect(10, 160, 120, 20));
    host.dispatch([&] { c("entry").setText("abc"); });
    EXPECT_EQ(edit->text(), "abc");

    QFocusEvent focus(QEvent::FocusIn, Qt::MouseFocusReason);
    QApplication::sendEvent(edit, &focus);
    edit->setCursorPosition(3);
    for (char ch : {'d', 'x', 'y'}) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A + (ch - 'a'), Qt::NoModifier, QString(QChar(ch)));
        QApplication::sendEvent(edit, &press);
    }
    EXPECT_EQ(edit->text(), "abcdY");
    EXPECT_EQ(c("entry").text(), "abcdY");
}

TEST_F(QtHostTest, PictureFilesLoadByPathAndAMissingOneMayAppearLater) {
    // A picture file arrives from the decoder after loadPicture; a failed one is looked at
    // again (off this thread) when asked for again, and shows once the file is there.
    const std::string path = QDir::tempPath().toStdString() + "/vl-qt-host-test-" +
                             std::to_string(QCoreApplication::applicationPid()) + ".png";
    QFile::remove(QString::fromStdString(path));
    const auto settle = [&] {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 2000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    };
    host.loadPicture(path);
    settle();
    EXPECT_EQ(host.picture(path), nullptr);
    EXPECT_FALSE(host.loadPicture(path) && host.picture(path));
    settle();
    EXPECT_EQ(host.picture(path), nullptr);
    QImage img(4, 3, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(QString::fromStdString(path)));
    EXPECT_TRUE(host.loadPicture(path));
    settle();
    ASSERT_NE(host.picture(path), nullptr);
    EXPECT_EQ(host.picture(path)->size(), QSize(4, 3));
    QFile::remove(QString::fromStdString(path));
}

TEST_F(QtHostTest, WithoutTheWebHelperTheWebViewIsBlankAndSaysSo) {
    // No vorlane2-web beside this program: a blank view that is never busy.
    auto view = host.createWebView(desk.screen("canvas"), c("entry"));
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->navigate("https://example.org/"));
    EXPECT_FALSE(view->busy());
    EXPECT_EQ(view->locationName(), "このコンピューターではページを表示できません。");
    EXPECT_EQ(view->locationUrl(), "https://example.org/");
}

TEST(QtDrawnPage, PicturesPieceTogetherAndThePointerAndKeysGoBack) {
    // A header that reaches outside its picture would leave the rest of the stream unreadable.
    const struct {
        QList<int> numbers;
        qsizetype bytes;
    } headers[] = {
        {{40, 30, 0, 0, 40, 30}, 40 * 30 * 4}, {{40, 30, 10, 5, 2, 3}, 2 * 3 * 4}, {{40, 30, 39, 29, 1, 1}, 4},
        {{40, 30, 39, 0, 2, 1}, -1},           {{40, 30, 0, 29, 1, 2}, -1},        {{40, 30, -1, 0, 1, 1}, -1},
        {{40, 30, 0, 0, 0, 1}, -1},            {{0, 30, 0, 0, 1, 1}, -1},          {{40, 30, 0, 0, 1}, -1},
        {{99999, 30, 0, 0, 1, 1}, -1},
    };
    for (const auto& h : headers) EXPECT_EQ(qt::DrawnPage::frameBytes(h.numbers), h.bytes) << h.numbers.size();

    QStringList sent;
    qt::DrawnPage page(nullptr, [&](const QString& line) { sent << line; });
    page.resize(40, 30);
    const auto fill = [](int w, int h, QRgb c) {
        QByteArray b(qsizetype(w) * h * 4, 0);
        for (int i = 0; i < w * h; ++i) std::memcpy(b.data() + i * 4, &c, 4);
        return b;
    };
    page.take({40, 30, 0, 0, 40, 30}, fill(40, 30, 0xFF0000FF));
    page.take({40, 30, 10, 5, 2, 3}, fill(2, 3, 0xFFFF0000));  // only what changed
    const QImage shown = page.grab().toImage();
    EXPECT_EQ(shown.pixel(0, 0), 0xFF0000FFu);
    EXPECT_EQ(shown.pixel(10, 5), 0xFFFF0000u);
    EXPECT_EQ(shown.pixel(11, 7), 0xFFFF0000u);
    EXPECT_EQ(shown.pixel(12, 7), 0xFF0000FFu);
    EXPECT_EQ(shown.pixel(11, 8), 0xFF0000FFu);

    QMouseEvent press(QEvent::MouseButtonPress, QPointF(12.5, 7), QPointF(12.5, 7), Qt::LeftButton, Qt::LeftButton,
                      Qt::ShiftModifier);
    QApplication::sendEvent(&page, &press);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a b"));
    QApplication::sendEvent(&page, &key);
    EXPECT_EQ(sent, QStringList({QStringLiteral("mouse press 12.5 7 1 1 33554432"), QStringLiteral("key press 65 0 a%20b")}));

    // The engine's pointer shapes; a picture it could not send, or a number from garbage, is the arrow.
    const std::pair<int, Qt::CursorShape> shapes[] = {{Qt::PointingHandCursor, Qt::PointingHandCursor},
                                                      {Qt::IBeamCursor, Qt::IBeamCursor},
                                                      {Qt::BitmapCursor, Qt::ArrowCursor},
                                                      {-1, Qt::ArrowCursor},
                                                      {9999, Qt::ArrowCursor}};
    for (const auto& [said, shown] : shapes) {
        page.pointerShape(Qt::WaitCursor);
        page.pointerShape(said);
        EXPECT_EQ(page.cursor().shape(), shown) << said;
    }
}

TEST(QtKeys, KeyCodesAreTheKeysOwnWhateverShiftSays) {
    // Letters give 65-90 and digits 48-57 with or without Shift; other keys their Windows codes.
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        const char* text;
        int code;
    } cases[] = {
        {Qt::Key_A, Qt::NoModifier, "a", 65},
        {Qt::Key_A, Qt::ShiftModifier, "A", 65},
        {Qt::Key_Z, Qt::NoModifier, "z", 90},
        {Qt::Key_1, Qt::NoModifier, "1", 49},
        {Qt::Key_Exclam, Qt::ShiftModifier, "!", 49},
        {Qt::Key_ParenRight, Qt::ShiftModifier, ")", 48},
        {Qt::Key_Return, Qt::NoModifier, "\r", 13},
        {Qt::Key_Enter, Qt::KeypadModifier, "\r", 13},
        {Qt::Key_Space, Qt::NoModifier, " ", 32},
        {Qt::Key_Shift, Qt::ShiftModifier, "", 16},
        {Qt::Key_Escape, Qt::NoModifier, "", 27},
        {Qt::Key_Left, Qt::NoModifier, "", 37},
        {Qt::Key_F1, Qt::NoModifier, "", 112},
        {Qt::Key_5, Qt::KeypadModifier, "5", 101},
        {Qt::Key_Asterisk, Qt::KeypadModifier, "*", 106},
        {Qt::Key_Question, Qt::ShiftModifier, "?", 191},
    };
    for (const Case& k : cases) {
        const QKeyEvent e(QEvent::KeyPress, k.key, k.mods, QString::fromLatin1(k.text));
        EXPECT_EQ(qt::keyCodeOf(e), k.code) << "key " << k.key;
    }
    EXPECT_EQ(qt::charCodeOf(QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r")), 13);
    EXPECT_EQ(qt::charCodeOf(QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier, "A")), 'A');
    EXPECT_EQ(qt::charCodeOf(QKeyEvent(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier, "")), 0);
    // A text box gets the layout's own letters, and no letter from a Ctrl or Alt combination.
    EXPECT_EQ(qt::charCodeOf(QKeyEvent(QEvent::KeyPress, 0x0444, Qt::NoModifier, QString(QChar(0x0444)))), 0x0444);
    EXPECT_EQ(qt::charCodeOf(QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, "\x01")), 0);
    EXPECT_EQ(qt::charCodeOf(QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::AltModifier, "a")), 0);
}

}  // namespace
}  // namespace vl

// A launcher's startup notification id carries the time the player chose the game.
TEST(StartupIdTime, IsTheNumberAfterItsLastTimeMark) {
    const std::pair<const char*, std::optional<std::uint32_t>> cases[] = {
        {"xfce4-panel-1234-host-vorlane2_TIME5678", 5678u},
        {"host;1234;5678;0_TIME4294967295", 4294967295u},
        {"menu_TIME12-vorlane2_TIME34", 34u},
        {"", std::nullopt},
        {"no-time-in-it", std::nullopt},
        {"menu_TIME", std::nullopt},
        {"menu_TIMEsoon", std::nullopt},
        {"menu_TIME4294967296", std::nullopt},  // past the server's 32 bits
    };
    for (const auto& [id, time] : cases) EXPECT_EQ(vl::qt::startupIdTime(id), time) << id;
}

int main(int argc, char** argv) {
    // Discovery runs this at build time with no display: draw offscreen unless told otherwise.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

