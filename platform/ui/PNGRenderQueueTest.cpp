#include "platform/ui/PNGRenderQueue.h"

#include <gtest/gtest.h>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/foundation/Files.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/UI.h"
#include "testing/TemporaryDirectory.h"

namespace platform::ui {
namespace {

class PNGRenderQueueTest : public ::testing::Test {
 protected:
  const platform::testing::TemporaryDirectory folder_;
};

View card(const Color& paper) {
  return Text("刻 Vorn")
      .font(Font::system(28, Font::Weight::semibold, Font::Design::serif))
      .foregroundColor(Color(0.15, 0.13, 0.11))
      .frame({.maxWidth = infinity, .maxHeight = infinity})
      .containerBackground(View(paper).overlay(RadialGradient(
          {Color(0.84, 0.77, 0.66).opacity(0.4), Color::clear()}, UnitPoint{0.2, 0.1}, 0, 90)));
}

// Each file holds the bytes renderPNG writes, whatever was drawn before it in the same memory:
// smaller after larger, translucent after opaque, more pictures than buffers.
TEST_F(PNGRenderQueueTest, WritesTheBytesRenderPNGWrites) {
  const View translucent = ZStack({Circle().fill(Color(1, 0, 0, 0.4)).frame(30, 30),
                                   Text("Hi 刻").foregroundColor(Color(0, 0, 1, 0.7))});
  const std::vector<LayoutResult> layouts = {
      layoutForRendering(card(Color(0.98, 0.98, 0.96)), {364, 170}, {}),
      layoutForRendering(card(Color(0.1, 0.1, 0.12)), {200, 100}, {}),
      layoutForRendering(translucent, {120, 60}, {}),
      layoutForRendering(translucent, {364, 170.5}, {}),
      layoutForRendering(card(Color(0.98, 0.98, 0.96)), {170, 170}, {}),
  };
  PNGRenderQueue queue(2);
  for (std::size_t i = 0; i < layouts.size(); ++i)
    queue.add(layouts[i], folder_.path() / ("queued" + std::to_string(i) + ".png"));
  queue.finish();
  for (std::size_t i = 0; i < layouts.size(); ++i) {
    const auto one = folder_.path() / ("one" + std::to_string(i) + ".png");
    renderPNG(layouts[i], one, 2);
    const std::string queued =
        platform::readFile(folder_.path() / ("queued" + std::to_string(i) + ".png"));
    EXPECT_FALSE(queued.empty()) << i;
    EXPECT_TRUE(queued == platform::readFile(one)) << "picture " << i;
  }
}

// Compression fails on another thread; the caller hears of the first picture that failed.
TEST_F(PNGRenderQueueTest, ReportsTheFirstPictureThatCouldNotBeWritten) {
  const LayoutResult layout = layoutForRendering(View(Color(1, 0, 0)), {20, 10}, {});
  std::string message;
  try {
    PNGRenderQueue queue(2);
    queue.add(layout, folder_.path() / "a.png");
    queue.add(layout, "/nonexistent-dir/first.png");
    queue.add(layout, "/nonexistent-dir/second.png");
    queue.add(layout, folder_.path() / "b.png");
    queue.finish();
  } catch (const std::runtime_error& error) {
    message = error.what();
  }
  EXPECT_NE(message.find("cannot write /nonexistent-dir/first.png"), std::string::npos) << message;
  EXPECT_TRUE(std::filesystem::exists(folder_.path() / "a.png"));
}

}  // namespace
}  // namespace platform::ui
