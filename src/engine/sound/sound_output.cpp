/*
 * Plays clips through OpenAL on one device, either the system's or a loopback that renders on
 * request. Each Play creates an OpenAL source, owned by the Voice it returns, and attaches a
 * buffer that is shared by all voices of the same clip. OpenAL does no distance calculation here:
 * the gain and direction arrive finished in the mix.
 */
#include "engine/sound/sound_output.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <stdexcept>

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <dlfcn.h>

#include "core/logging/logger.h"

namespace Corvendale::Engine {

namespace {

const Logger kLog("SoundOutput");

void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

Voice::~Voice() { alDeleteSources(1, &source); }

void Voice::Set(const Mix& mix) const {
  alSourcef(source, AL_GAIN, mix.gain);
  alSourcef(source, AL_PITCH, mix.pitch);
  // OpenAL's listener looks along -z.
  alSource3f(source, AL_POSITION, mix.direction.x, mix.direction.y, -mix.direction.z);
  // A source of radius r, one unit away, fills an angle of 2 asin r; beyond r = 1 it encloses the listener.
  constexpr float kSmallestSine = 0.01F;
  // 60° gives a radius of 0.5 and 180° gives 1. Past that the sine falls again, so its inverse
  // keeps the radius growing: 270° gives about 1.41, and 360° gives 100, where the lower limit
  // prevents a division by zero.
  const float sine = std::sin(mix.spreadDeg / 2 * kDegToRad);
  alSourcef(source, AL_SOURCE_RADIUS, mix.spreadDeg <= 180 ? sine : 1 / std::max(sine, kSmallestSine));
}

// The initial value makes a failed query count as ended, so an owner does not wait for it forever.
bool Voice::HasEnded() const {
  ALint state = AL_STOPPED;
  alGetSourcei(source, AL_SOURCE_STATE, &state);
  return state != AL_PLAYING;
}

struct SoundOutput::Device {
  // Takes over `opened`. Null if that is null or takes no context.
  static std::unique_ptr<Device> From(ALCdevice* opened, const ALCint* attributes) {
    if (opened == nullptr) return nullptr;
    auto device = std::make_unique<Device>();
    // Ownership is taken before anything can fail, so the early return below also closes the
    // device.
    device->handle.reset(opened);
    device->context.reset(alcCreateContext(opened, attributes));
    if (!device->context || alcMakeContextCurrent(device->context.get()) == ALC_FALSE) return nullptr;
    // The gain already includes the distance, which must not be applied twice.
    alDistanceModel(AL_NONE);
    return device;
  }

  // Deleting buffers needs the context to be current, and a context must not be current when it is
  // destroyed, hence this order. OpenAL refuses to delete a buffer that a source still uses, so
  // voices have to go before the device.
  ~Device() {
    for (const auto& [clip, buffer] : buffers) alDeleteBuffers(1, &buffer);
    alcMakeContextCurrent(nullptr);
  }

  ALuint BufferOf(const std::shared_ptr<const AudioClip>& clip) {
    // The key shares ownership of the clip, so its address cannot pass to another clip while the
    // buffer exists. A clip's samples are uploaded once; later changes to them would not be heard.
    const auto [place, isNew] = buffers.try_emplace(clip);
    if (isNew) {
      alGenBuffers(1, &place->second);
      alBufferData(place->second, AL_FORMAT_MONO16, clip->samples.data(),
                   static_cast<ALsizei>(clip->samples.size() * sizeof(std::int16_t)), clip->sampleRate);
    }
    return place->second;
  }

  // Members are destroyed in reverse order, so the context goes before the device it belongs to.
  // Keep `handle` declared first.
  std::unique_ptr<ALCdevice, decltype(&alcCloseDevice)> handle{nullptr, alcCloseDevice};
  std::unique_ptr<ALCcontext, decltype(&alcDestroyContext)> context{nullptr, alcDestroyContext};
  std::map<std::shared_ptr<const AudioClip>, ALuint> buffers;
};

void SoundOutput::QuietenLibraries() {
  // The last 0 leaves a level that the user has already set in the environment.
  setenv("ALSOFT_LOGLEVEL", "0", 0);
  // ALSA has no such switch, only a hook.
  using Handler = void(const char*, int, const char*, int, const char*, ...);
  // Looking the function up at run time avoids linking to ALSA; where it is not loaded, nothing
  // happens.
  if (void* setHandler = dlsym(RTLD_DEFAULT, "snd_lib_error_set_handler")) {
    reinterpret_cast<int (*)(Handler*)>(setHandler)(IgnoreAlsaError);
  }
}

SoundOutput::SoundOutput() = default;
SoundOutput::~SoundOutput() = default;

void SoundOutput::Open() {
  if (!device) device = Device::From(alcOpenDevice(nullptr), nullptr);
  if (!device) kLog.Warning("No sound device: running silent");
}

void SoundOutput::OpenLoopback() {
  // Pairs of attribute and value, closed by a 0. Stereo floats match the layout of StereoSample,
  // so RenderLoopback can have the device write straight into its vector.
  static constexpr std::array<ALCint, 7> kFormat{ALC_FORMAT_CHANNELS_SOFT,
                                                 ALC_STEREO_SOFT,
                                                 ALC_FORMAT_TYPE_SOFT,
                                                 ALC_FLOAT_SOFT,
                                                 ALC_FREQUENCY,
                                                 kLoopbackSampleRate,
                                                 0};
  if (!device) device = Device::From(alcLoopbackOpenDeviceSOFT(nullptr), kFormat.data());
  if (!device) throw std::runtime_error("Could not open the loopback sound device");
}

// Counts left and right together as one sample. Without a device the result is silence of the same
// length.
std::vector<SoundOutput::StereoSample> SoundOutput::RenderLoopback(int sampleCount) {
  std::vector<StereoSample> samples(sampleCount);
  if (device) alcRenderSamplesSOFT(device->handle.get(), samples.data(), sampleCount);
  return samples;
}

std::unique_ptr<Voice> SoundOutput::Play(const std::shared_ptr<const AudioClip>& clip, bool loop,
                                         const Voice::Mix& mix) {
  if (!device) return nullptr;
  ALuint source = 0;
  alGenSources(1, &source);
  // When no source can be had, the name stays 0, which is not a source.
  if (alIsSource(source) == AL_FALSE) return nullptr;
  std::unique_ptr<Voice> voice(new Voice(source));
  alSourcei(source, AL_BUFFER, static_cast<ALint>(device->BufferOf(clip)));
  alSourcei(source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
  alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
  // The mix is set before playing starts, so that the sound does not begin at OpenAL's default
  // gain and position.
  voice->Set(mix);
  alSourcePlay(source);
  return voice;
}

}  // namespace Corvendale::Engine
