#pragma once

// OpenXR's OpenGL ES and EGL types, with the headers and switches that they need first. For source files only.

#define EGL_NO_X11
#define XR_USE_GRAPHICS_API_OPENGL_ES
#define XR_USE_PLATFORM_EGL

#include <epoxy/egl.h>
#include <epoxy/gl.h>
#include <openxr/openxr.h>
#include <openxr/openxr_platform.h>
