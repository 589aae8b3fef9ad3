#include "audio/audio_event.h"

#include "audio/audio_service.h"
#include "services/services.h"

namespace Corvendale::Audio {

void AudioEvent::Invoke(const Engine::Ref<Engine::Object>& associatedObject) const {
  InvokeWithValue({}, associatedObject);
}

void AudioEvent::InvokeWithValue(const EventValue& value, const Engine::Ref<Engine::Object>& associatedObject) const {
  // A missing sound must never cost the warning that it goes with.
  if (auto* service = Services::TryGet<AudioService>())
    service->InvokeAudioEventWithValue(*this, value, associatedObject);
}

}  // namespace Corvendale::Audio
