/*
 * Builds the scene objects that show the video, and the buttons for its size. The display is made
 * as an image with a frame and a notice, and a VideoDisplay on the same object raises the events
 * that keep them up to date. Texture and live state meet in one shared record, which decides
 * whether the notice is seen, while the ratio sets the width of image and frame. The drone's
 * variant adds scaling on top.
 */
#include <memory>

#include "engine/widgets/widgets.h"
#include "ui/scene/buttons.h"
#include "video/display/video_display.h"
#include "video/scene/video_scene.h"

namespace Corvendale::Video {

using namespace Engine;

namespace {

// In heights of the display.
constexpr float kUsualAspectRatio = 16.0F / 9;
constexpr float kCornerRadius = 0.03F;
constexpr float kFrameWidth = 0.008F;
constexpr float kNoticeIconSize = 0.24F;
constexpr float kNoticeTextSize = 0.11F;
constexpr Vec3 kNoticeIconPlace{0, 0.08F, 0};
constexpr Vec3 kNoticeTextPlace{0, -0.15F, 0};
// Behind the icon and the label, so that they read on any picture, bright or grey.
constexpr Vec2 kNoticeBackingSize{0.62F, 0.5F};
// At half a unit high, the backing reaches from -0.265 to 0.235 around this centre.
constexpr Vec3 kNoticeBackingPlace{0, -0.015F, 0};

TexturePtr PlainTexture(Color color) { return std::make_shared<Texture>(Bitmap{1, 1, {Pixel::From(color)}}); }

Object& AddNoVideoNotice(Object& display) {
  Object& notice = display.AddChild("No video");
  // The backing holds what it stands behind.
  Object& backing = notice.AddChild("Backing", kNoticeBackingPlace);
  backing.Add<Shape>(kNoticeBackingSize, Theme::kWell, kCornerRadius);
  // Children are placed relative to the backing, so its own offset is taken out again: 0.08
  // becomes 0.095 for the icon.
  backing.AddChild("Icon", kNoticeIconPlace - kNoticeBackingPlace)
      .Add<Image>(Icon::VideocamOff, kNoticeIconSize)
      .color = Theme::kMutedText;
  backing.AddChild("Text", kNoticeTextPlace - kNoticeBackingPlace)
      .Add<Text>("No video", kNoticeTextSize, Theme::kMutedText)
      .style.align = TextAlign::Center;
  return notice;
}

}  // namespace

Image& AddVideoDisplay(Object& parent) {
  Object& object = parent.AddChild("Video display");
  object.Add<SortingGroup>();
  auto& image = object.Add<Image>(TexturePtr(), Vec2(kUsualAspectRatio, 1));
  image.cornerRadius = kCornerRadius;
  image.material.blend = Blend::Alpha;
  auto& frame = object.AddChild("Frame").Add<Shape>(image.size, kClear, kCornerRadius);
  frame.borderWidth = kFrameWidth;
  frame.borderColor = Theme::kOutline;

  auto& picture = object.Add<VideoRawImageBehaviour>();
  picture.rawImage = image;
  picture.nullTexture = PlainTexture(Theme::kPanel);

  // An old picture stays in sight, grey and with the notice over it, so that nobody takes it for the present.
  struct Shown {
    Ref<Object> notice;
    bool picture = false;
    bool live = true;
    void Refresh() const {
      // Only a live picture hides the notice; a missing or an old one shows it.
      if (notice) notice->SetActive(!picture || !live);
    }
  };
  // Both handlers below hold this record, so each sees what the other stored last.
  auto shown = std::make_shared<Shown>(Shown{.notice = AddNoVideoNotice(object)});
  auto& display = object.Add<VideoDisplay>(kMainReceiverId);
  display.bindings += display.videoTextureEvent.Subscribe([&picture, shown](const TexturePtr& texture) {
    picture.SetVideoTexture(texture);
    shown->picture = texture != nullptr;
    shown->Refresh();
  });
  display.bindings += display.videoLiveEvent.Subscribe([shown](bool isLive) {
    shown->live = isLive;
    shown->Refresh();
  });
  display.bindings += display.videoTextureUpsideDownEvent.Subscribe(
      [&picture](std::optional<bool> upsideDown) { picture.SetTextureUpsideDown(upsideDown); });
  display.bindings += display.aspectRatioEvent.Subscribe([&image, frame = Ref(frame)](AspectRatio ratio) {
    // The height stays 1, so the ratio is the width: 4:3 makes it about 1.33. Without a ratio it
    // returns to 16:9.
    image.size.x = ratio.value_or(kUsualAspectRatio);
    if (frame) frame->size = image.size;
  });
  return image;
}

Image& AddDroneVideo(Object& parent) {
  Image& image = AddVideoDisplay(parent);
  // Needs no check, as AddVideoDisplay has just added the component.
  auto& display = *image.Owner().Get<VideoDisplay>();
  display.displayId = VideoDisplayId::DroneIndicatorDisplay;
  // Scales the whole object, frame and notice included, and leaves the image's size to the ratio.
  display.bindings += display.displaySizeEvent.Subscribe([&image](float size) { image.Owner().SetLocalScale(size); });
  return image;
}

void AddVideoSizeButtons(Object& row) {
  // The buttons are only bound to their targets here; neither touches a display directly.
  Ui::BindButton(Widgets::IconButton(row, "Smaller video", Icon::Remove), ButtonTarget::VideoSizeDecBtn_DroneIndicator);
  Ui::BindButton(Widgets::IconButton(row, "Larger video", Icon::Add), ButtonTarget::VideoSizeIncBtn_DroneIndicator);
}

}  // namespace Corvendale::Video
