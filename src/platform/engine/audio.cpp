/*
 * Passes an audio source's play, stop and end on to the engine.
 */
#include "audio.h"

#include "engine.h"

namespace engine {

void AudioSource::Play() { engine().RecordPlay(*this); }
void AudioSource::Stop() { engine().RecordStop(*this); }
void AudioSource::OnDestroy() { engine().RecordRelease(*this); }

}  // namespace engine
