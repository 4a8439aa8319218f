/*
 * Runs the game as a child process on a virtual X server (Xvfb) and judges it by the pixels that
 * reach the screen. The fixture starts the server and learns its display number; a test then sends
 * the child text commands, waits for a reply line, and polls the server's framebuffer file until
 * the expected picture appears or time runs out. Replies must be read in step with the commands,
 * because a reply is what tells the test that a screenshot or window position is ready. Canvas
 * coordinates pass through WindowPlace, or through the box FindCanvas measures, to become screen
 * pixels.
 */
#include "support/skip_unless_ci.h"
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include <SDL_image.h>

#include "child_process.h"
#include "panel_check.h"
#include "platform/sdl/letterbox.h"
#include "sdl_fixture.h"
#include "support/temp_dir.h"

namespace {

using sdl_testing::Near;

// Looks through PATH by hand, so nothing is started just to learn whether a program exists. An
// unset PATH counts as empty and finds nothing.
bool OnPath(const std::string& program) {
    std::istringstream path(getenv("PATH") ? getenv("PATH") : "");
    for (std::string dir; std::getline(path, dir, ':');)
        if (access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    return false;
}

// The X server's framebuffer as Xvfb keeps it in a file: an XWD image, always current.
class Framebuffer {
public:
    explicit Framebuffer(std::filesystem::path file) : file_(std::move(file)) {}

    // Reads the whole file afresh and must succeed before any other method is used. False means
    // the image is not usable yet, for instance while the server is still creating it, and
    // ScreenShows then simply tries again.
    bool Load() {
        std::ifstream in(file_, std::ios::binary);
        bytes_.assign(std::istreambuf_iterator<char>(in), {});
        // The highest header field read below is number 19, which ends at byte 80, so this check
        // covers them all.
        if (bytes_.size() < 100) return false;
        const std::uint32_t headerSize = Field(0);
        width_ = static_cast<int>(Field(4));
        height_ = static_cast<int>(Field(5));
        lsbFirst_ = Field(7) == 0;
        bytesPerLine_ = Field(12);
        // The pixels follow the header and a colour table of 12 bytes an entry: a 160 byte header
        // with 256 colours would put them at 160 + 3072 = 3232.
        pixels_ = headerSize + Field(19) * 12;
        // At() steps four bytes a pixel, so any other pixel size is refused, as is a file too
        // short to hold the last row.
        return Field(11) == 32 && bytes_.size() >= pixels_ + bytesPerLine_ * static_cast<std::size_t>(height_);
    }

    int width() const { return width_; }
    int height() const { return height_; }

    // Does no range check of its own; callers keep x and y inside width() and height(). With 2880
    // bytes a line, the point (2, 1) lies 2888 bytes past pixels_.
    engine::Color At(int x, int y) const {
        const std::size_t at = pixels_ + static_cast<std::size_t>(y) * bytesPerLine_ + static_cast<std::size_t>(x) * 4;
        auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes_[at + i]); };
        // The same 32-bit pixel lies in the file as blue, green, red, unused when the low byte
        // comes first, and as unused, red, green, blue otherwise.
        if (lsbFirst_) return {byte(2), byte(1), byte(0), 255};
        return {byte(1), byte(2), byte(3), 255};
    }

private:
    // Header fields are big-endian whatever the byte order of the pixels, so they are put together
    // byte by byte: 0, 0, 2, 208 gives 2 * 256 + 208 = 720.
    std::uint32_t Field(int index) const {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = v << 8 | static_cast<std::uint8_t>(bytes_[static_cast<std::size_t>(index * 4 + i)]);
        return v;
    }

    std::filesystem::path file_;
    std::string bytes_;
    int width_ = 0, height_ = 0;
    bool lsbFirst_ = true;
    std::size_t bytesPerLine_ = 0;
    std::size_t pixels_ = 0;
};

// The window's corner on the X screen and its size, as the child reports them. The size starts at
// 1 by 1, so a reply without numbers does not hand Letterbox::Fit an empty window.
struct WindowPlace {
    int x = 0, y = 0, width = 1, height = 1;

    // Where a canvas point of the game shows on the X screen.
    std::pair<int, int> ToScreen(float cx, float cy) const {
        const auto p = sdl::Letterbox::Fit(width, height).ToPixels({cx, cy});
        return {x + static_cast<int>(p.x), y + static_cast<int>(p.y)};
    }
};

class RealWindowTest : public testing::Test {
protected:
    void SetUp() override {
        if (!OnPath("Xvfb")) LUDO_SKIP_UNLESS_CI("Xvfb is not installed (scripts/packages.txt lists xvfb)");
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        // Xvfb writes the display number it found free to the descriptor it is given.
        const std::string fd = std::to_string(fds[1]);
        // Both -fbdir and -br matter to the checks: the first puts the framebuffer file into dir_,
        // the second makes the root window black, which is how the tests tell the screen from the
        // game's window.
        xvfb_ = std::make_unique<sdl_testing::Child>(
            std::vector<std::string>{"Xvfb", "-displayfd", fd, "-screen", "0", "720x1280x24", "-fbdir",
                                     dir_.path().string(), "-nolisten", "tcp", "-br", "-noreset"},
            std::vector<std::string>{});
        // Closed only after Xvfb has inherited it. Were this copy left open, the read below would
        // never see the end of the pipe if Xvfb died, and the test would hang instead of failing.
        close(fds[1]);
        ASSERT_TRUE(xvfb_->running());
        std::string display;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') display += c;
        close(fds[0]);
        // Xvfb answers with a number and a newline, so "7\n" becomes ":7". Nothing before the end
        // of the pipe means it exited early.
        ASSERT_FALSE(display.empty()) << "Xvfb did not start";
        display_ = ":" + display;
    }

    // Waits (a few seconds at most) until the screen shows what `expected` looks for.
    bool ScreenShows(const std::function<bool(const Framebuffer&)>& expected) {
        // `expected` may run many times, once for each image that loads, so whatever it keeps in
        // captured variables has to be reset at its start.
        Framebuffer fb(dir_.path() / "Xvfb_screen0");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            if (fb.Load() && expected(fb)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // Takes a reply such as "done 60 40 600 1000" as x, y, width and height. A bare "done" leaves
    // the defaults standing.
    static WindowPlace ParseDone(const std::string& line) {
        std::istringstream in(line);
        std::string word;
        WindowPlace p;
        in >> word >> p.x >> p.y >> p.width >> p.height;
        return p;
    }

    // Declared before xvfb_ and so destroyed after it: the directory outlives the Child object
    // whose server keeps its framebuffer there.
    testing_support::TempDir dir_;
    std::unique_ptr<sdl_testing::Child> xvfb_;
    std::string display_;
};

// The window's own choice of renderer (SDL's software one on a virtual display), and GL by
// request, which draws each changed frame whole onto the screen.
class RealWindowRendererTest : public RealWindowTest, public testing::WithParamInterface<const char*> {};

TEST_P(RealWindowRendererTest, ASessionFromTheStartScreenToARollShowsTheGameInTheWindow) {
    // X and its client libraries keep allocations for the life of the process.
    std::vector<std::string> env{"DISPLAY=" + display_, "SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0"};
    // The empty parameter leaves SDL_RENDER_DRIVER unset, which is what lets the window choose for
    // itself.
    if (*GetParam()) env.push_back(std::string("SDL_RENDER_DRIVER=") + GetParam());
    sdl_testing::Child game({LUDO_WINDOW_FIXTURE}, env);
    ASSERT_TRUE(game.running());
    game.Send("frames 10");
    const std::string first = game.ReadLine();
    ASSERT_EQ(first.rfind("done", 0), 0u) << first;
    const WindowPlace place = ParseDone(first);

    // The inner lambda copies everything, since it outlives this call's arguments. A point off the
    // screen counts as not shown, which also keeps At() within the image.
    auto shows = [&](float cx, float cy, engine::Color colour) {
        return [=](const Framebuffer& fb) {
            const auto [x, y] = place.ToScreen(cx, cy);
            return x >= 0 && y >= 0 && x < fb.width() && y < fb.height() && Near(fb.At(x, y), colour);
        };
    };
    const engine::Color night{24, 32, 56, 255}, orange{240, 170, 40, 255}, dark{20, 20, 20, 255};
    EXPECT_TRUE(ScreenShows(shows(220, 900, orange))) << "the start button, beside its caption";
    EXPECT_TRUE(ScreenShows(shows(100, 100, night))) << "the start screen's background";
    EXPECT_TRUE(ScreenShows([&](const Framebuffer& fb) { return Near(fb.At(2, 2), {0, 0, 0, 255}); }))
        << "the screen outside the window";

    game.Send("tap startButton");
    EXPECT_EQ(game.ReadLine().rfind("done", 0), 0u);
    struct Yard {
        float x, y;
        engine::Color colour;
    };
    // Four different colours at four corners also catch a mirrored picture or swapped red and
    // blue, which one point could miss.
    const Yard yards[] = {{200, 480, {220, 50, 47, 255}},
                          {520, 480, {46, 160, 67, 255}},
                          {520, 800, {240, 190, 30, 255}},
                          {200, 800, {40, 110, 220, 255}}};
    for (const auto& yard : yards) EXPECT_TRUE(ScreenShows(shows(yard.x, yard.y, yard.colour))) << yard.x << "," << yard.y;
    EXPECT_TRUE(ScreenShows(shows(360, 1120, dark))) << "the die's single pip";

    // The point checked next is the one that was dark a moment ago, so a window still showing the
    // old frame fails.
    game.Send("key space");
    EXPECT_EQ(game.ReadLine().rfind("done", 0), 0u);
    EXPECT_TRUE(ScreenShows(shows(360, 1120, {255, 255, 255, 255}))) << "a six has no middle pip";

    game.Send("quit");
    game.CloseInput();
    EXPECT_EQ(game.Wait(), 0);
}

// Test names may not be empty, so the empty driver name is shown as "chosen".
INSTANTIATE_TEST_SUITE_P(Renderers, RealWindowRendererTest, testing::Values("", "opengl"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(*info.param ? info.param : "chosen");
                         });

// A panel hidden and another of the same frame shown in its place, then a label in it filled,
// as on the withdrawal screen: after each change the window shows the very pixels of the frame
// drawn whole at its size, and the panel's rounded edge is clean.
TEST_F(RealWindowTest, APanelShownInPlaceOfAnotherLooksInTheWindowAsTheWholeFrameDoes) {
    std::vector<std::string> env{"DISPLAY=" + display_, "SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0"};
    sdl_testing::Child game({LUDO_WINDOW_FIXTURE}, env);
    ASSERT_TRUE(game.running());
    game.Send("load Panels");
    const std::string first = game.ReadLine();
    ASSERT_EQ(first.rfind("done", 0), 0u) << first;
    const WindowPlace place = ParseDone(first);
    const sdl_testing::PanelShape panel{360, 820, 320, 280, 18, 3, {245, 240, 228, 255}};
    const engine::Color night{24, 32, 56, 255};
    // The second tap works on the panel the first one brought up, so the order matters.
    for (const char* tap : {"selectPaypalButton", "PaypalSubmitButton"}) {
        game.Send(std::string("tap ") + tap);
        ASSERT_EQ(game.ReadLine().rfind("done", 0), 0u) << tap;
        const auto png = dir_.path() / (std::string(tap) + ".png");
        // The reply is awaited before loading, so that the PNG has been written by then.
        game.Send("full " + png.string());
        ASSERT_EQ(game.ReadLine().rfind("done", 0), 0u) << tap;
        sdl::UniqueSurface loaded(IMG_Load(png.string().c_str()));
        ASSERT_TRUE(loaded) << tap << ": " << IMG_GetError();
        sdl::UniqueSurface whole(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0));
        // The comparison is pixel for pixel, so the sizes must be equal; this also keeps PixelAt
        // inside the surface.
        ASSERT_EQ(whole->w, place.width);
        ASSERT_EQ(whole->h, place.height);
        int differing = 0;
        sdl_testing::PanelFaults faults;
        EXPECT_TRUE(ScreenShows([&](const Framebuffer& fb) {
            auto screen = [&](int x, int y) { return fb.At(place.x + x, place.y + y); };
            // Counted anew on every poll but declared outside, so that a failure reports the last
            // frame looked at.
            differing = 0;
            for (int y = 0; y < place.height; ++y)
                for (int x = 0; x < place.width; ++x)
                    differing += !Near(screen(x, y), sdl_testing::PixelAt(whole.get(), x, y), 0);
            faults = sdl_testing::CheckPanel(panel, place.width, place.height, night, screen);
            return differing == 0 && faults.open == 0 && faults.beyond == 0;
        })) << "after " << tap << ": " << differing << " pixels differ from the whole frame, " << faults.open
            << " inside the panel's edge are not its fill, " << faults.beyond << " beyond its outline are not the background";
    }
    game.Send("quit");
    game.CloseInput();
    EXPECT_EQ(game.Wait(), 0);
}

#ifdef LUDO_BINARY
// Where the window's canvas is on the screen: the box around everything that is not the
// black root window (every scene paints its whole canvas).
struct ScreenBox {
    // right and bottom are inclusive, hence the + 1 where Agreement works out the size. The
    // defaults describe an empty box.
    int left = 0, top = 0, right = -1, bottom = -1;
    bool found() const { return right > left && bottom > top; }
};

ScreenBox FindCanvas(const Framebuffer& fb) {
    // Starts inside out, so the first lit pixel sets all four sides and a black screen leaves
    // found() false.
    ScreenBox box{fb.width(), fb.height(), -1, -1};
    for (int y = 0; y < fb.height(); ++y)
        for (int x = 0; x < fb.width(); ++x) {
            const auto c = fb.At(x, y);
            // Nearly black still counts as root: (3, 3, 3) adds up to 9 and is skipped, (4, 4, 4)
            // reaches 12 and belongs to the canvas.
            if (c.r + c.g + c.b < 12) continue;
            box.left = std::min(box.left, x);
            box.top = std::min(box.top, y);
            box.right = std::max(box.right, x);
            box.bottom = std::max(box.bottom, y);
        }
    return box;
}

// The share of a grid of points where the window shows what the game's own screenshot of the
// same moment shows.
double Agreement(const Framebuffer& fb, const ScreenBox& box, SDL_Surface* shot) {
    // The grid has 23 by 39 = 897 points and leaves out the borders. The screenshot is read at
    // canvas coordinates, the screen at the same fraction of the box: for a box 360 wide starting
    // at 100, gx = 12 reads column 280.
    int same = 0, total = 0;
    for (int gy = 1; gy < 40; ++gy)
        for (int gx = 1; gx < 24; ++gx) {
            const float cx = sdl::kCanvasWidth * static_cast<float>(gx) / 24;
            const float cy = sdl::kCanvasHeight * static_cast<float>(gy) / 40;
            const int sx = box.left + static_cast<int>(cx / sdl::kCanvasWidth * static_cast<float>(box.right + 1 - box.left));
            const int sy = box.top + static_cast<int>(cy / sdl::kCanvasHeight * static_cast<float>(box.bottom + 1 - box.top));
            same += Near(fb.At(sx, sy), sdl_testing::PixelAt(shot, static_cast<int>(cx), static_cast<int>(cy)), 24);
            ++total;
        }
    return static_cast<double>(same) / total;
}

TEST_F(RealWindowTest, TheGameItselfShowsItsScreensInTheWindowFromTheStartToARoll) {
    testing_support::TempDir data;
    sdl_testing::Child game({LUDO_BINARY, "--script", "-", "--network", "on", "--data-dir", data.path().string()},
                            {"DISPLAY=" + display_, "SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0"});
    ASSERT_TRUE(game.running());
    struct Step {
        const char* name;
        std::vector<std::string> commands;
    };
    // The steps build on one another, each starting from the screen the last one left. Only
    // "store" may answer with a line; a command that printed its own would be taken for that
    // answer.
    const Step steps[] = {
        {"start screen", {"wait 0.2"}},
        {"main menu", {"tap offlineButton"}},
        {"match", {"tap FourPlayersButton", "wait 0.5"}},
        {"rolling die", {"dice 6", "tap diceRollButton", "wait 0.1"}},
        {"offer", {"wait 1"}},
    };
    int n = 0;
    for (const auto& step : steps) {
        for (const auto& command : step.commands) game.Send(command);
        const auto shot = dir_.path() / ("step" + std::to_string(n++) + ".png");
        game.Send("screenshot " + shot.string());
        game.Send("store");  // its one line answers once every command before it has run
        ASSERT_FALSE(game.ReadLine().empty()) << step.name;
        sdl::UniqueSurface loaded(IMG_Load(shot.string().c_str()));
        ASSERT_TRUE(loaded) << step.name;
        sdl::UniqueSurface expected(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0));
        // Overwritten by every poll, so a failure reports the last agreement measured. Passing
        // takes at least 808 of the 897 points.
        double best = 0;
        EXPECT_TRUE(ScreenShows([&](const Framebuffer& fb) {
            const ScreenBox box = FindCanvas(fb);
            best = box.found() ? Agreement(fb, box, expected.get()) : 0;
            return best > 0.9;
        })) << step.name << ": the window agrees with the game's own frame at " << best * 100 << "% of the points";
    }
    game.Send("quit");
    game.CloseInput();
    EXPECT_EQ(game.Wait(), 0);
}
#endif

}  // namespace
