/*
 * Wraps the runtime's images for one view so that the scene can draw to them as ordinary surfaces.
 * The constructor checks for sRGB support, creates the swapchain at the recommended size and
 * builds one framebuffer per image. In each frame Acquire must come before drawing and Release
 * after it; Release also describes the picture for the layer that is submitted.
 */
#include "engine/xr/swapchain.h"

#include <algorithm>
#include <stdexcept>

#include "engine/xr/graphics_binding.h"

namespace Corvendale::Engine::Xr {

namespace {

// The scene's colours are sRGB already: the runtime must read them as such, and the device must not encode them again.
void PrepareForSrgb(XrSession session) {
  const auto formats = Enumerate("Listing image formats", std::int64_t{},
                                 [session](auto... rest) { return xrEnumerateSwapchainFormats(session, rest...); });
  if (std::ranges::count(formats, GL_SRGB8_ALPHA8) == 0 || !epoxy_has_gl_extension("GL_EXT_sRGB_write_control")) {
    throw std::runtime_error("Cannot draw to the headset: it or the graphics driver has no sRGB images");
  }
  // This is state of the current OpenGL context, so it holds for later drawing too, until
  // something enables it again.
  glDisable(GL_FRAMEBUFFER_SRGB_EXT);
}

}  // namespace

Swapchain::Swapchain(const Session& session, const XrViewConfigurationView& view)
    : width(static_cast<int>(view.recommendedImageRectWidth)),
      height(static_cast<int>(view.recommendedImageRectHeight)) {
  PrepareForSrgb(session.Handle());
  const XrSwapchainCreateInfo info{
      .type = XR_TYPE_SWAPCHAIN_CREATE_INFO,
      .usageFlags = XR_SWAPCHAIN_USAGE_COLOR_ATTACHMENT_BIT | XR_SWAPCHAIN_USAGE_SAMPLED_BIT,
      .format = GL_SRGB8_ALPHA8,
      .sampleCount = 1,
      .width = view.recommendedImageRectWidth,
      .height = view.recommendedImageRectHeight,
      .faceCount = 1,
      .arraySize = 1,
      .mipCount = 1};
  XrSwapchain created = XR_NULL_HANDLE;
  Check(xrCreateSwapchain(session.Handle(), &info, &created), "Creating a swapchain");
  swapchain.reset(created);
  // The lambda takes a void pointer because the runtime expects the base header type, while
  // Enumerate passes a null pointer first and then the OpenGL ES structures.
  const auto images = Enumerate("Listing images", XrSwapchainImageOpenGLESKHR{XR_TYPE_SWAPCHAIN_IMAGE_OPENGL_ES_KHR},
                                [created](std::uint32_t capacity, std::uint32_t* count, void* items) {
                                  return xrEnumerateSwapchainImages(created, capacity, count,
                                                                    static_cast<XrSwapchainImageBaseHeader*>(items));
                                });

  // One depth buffer serves all the images, as only one of them is drawn to at a time.
  glGenRenderbuffers(1, &depth);
  glBindRenderbuffer(GL_RENDERBUFFER, depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
  for (const auto& image : images) {
    // Framebuffers are added in the order of the images, so the index that Acquire receives
    // selects the matching one.
    glGenFramebuffers(1, &framebuffers.emplace_back());
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffers.back());
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, image.image, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      throw std::runtime_error("Cannot draw to the headset's images");
    }
  }
}

Swapchain::~Swapchain() {
  // The destructor's body runs before the members are destroyed, so the framebuffers go before the
  // swapchain whose images they refer to.
  glDeleteFramebuffers(static_cast<GLsizei>(framebuffers.size()), framebuffers.data());
  glDeleteRenderbuffers(1, &depth);
}

Surface Swapchain::Acquire() {
  std::uint32_t index = 0;
  const XrSwapchainImageAcquireInfo acquire{XR_TYPE_SWAPCHAIN_IMAGE_ACQUIRE_INFO};
  Check(xrAcquireSwapchainImage(swapchain.get(), &acquire, &index), "Acquiring an image");
  const XrSwapchainImageWaitInfo wait{.type = XR_TYPE_SWAPCHAIN_IMAGE_WAIT_INFO, .timeout = XR_INFINITE_DURATION};
  // Acquiring only tells which image comes next; the runtime may still be reading it, and drawing
  // has to wait until it has finished.
  Check(xrWaitSwapchainImage(swapchain.get(), &wait), "Waiting for an image");
  return {framebuffers.at(index), width, height};
}

XrSwapchainSubImage Swapchain::Release() {
  const XrSwapchainImageReleaseInfo release{XR_TYPE_SWAPCHAIN_IMAGE_RELEASE_INFO};
  Check(xrReleaseSwapchainImage(swapchain.get(), &release), "Releasing an image");
  return {.swapchain = swapchain.get(), .imageRect = {{0, 0}, {width, height}}};
}

}  // namespace Corvendale::Engine::Xr
