/*
 * Plays short sounds on mixer channels and mixes music itself in the mixer's hook. PlayMusic opens
 * a file as a Stream on the calling thread and sets fade targets; the audio thread, in Mix,
 * decodes, resamples and moves the gains towards those targets. Streams that fall silent move from
 * `streams` to `finished` under the lock, and DropFinished frees them later on the calling side.
 * If the device did not open, the public calls return at once.
 */
#include "platform/sdl/mixer_audio.hpp"

#include <SDL.h>
#include <SDL_mixer.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/log.hpp"

namespace Orvanel::Platform::Sdl {
namespace {

constexpr int DeviceRate = 44100;
constexpr int DeviceChannels = 2;
constexpr int DeviceChunk = 2048; // frames per mixer callback: about 46 ms
constexpr int MixerChannels = 8;  // sounds at once
constexpr std::size_t MostChunks = 32;

void SayNoSound(const std::string& why) {
  Log::Info("No sound device (" + why + "): the game plays silent.");
}

} // namespace

// One music file on its way to the device. It is built before it enters `streams`; from then on
// its fields are touched only under MixerAudio's lock.
struct MixerAudio::Stream {
  OggVorbis_File file{};
  bool fileOpen = false;
  SDL_AudioStream* convert = nullptr; // the file's rate and channels to the device's
  std::string name;
  bool once = false;
  bool ended = false; // read to its end (a piece played once, or a file that broke)
  bool readSinceStart = false;
  double gain = 0;
  double target = 1;
  double step = 1; // gain change per frame

  Stream() = default;
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;
  // ov_clear also closes the file, and runs only when ov_fopen succeeded.
  ~Stream() {
    if (convert != nullptr) {
      SDL_FreeAudioStream(convert);
    }
    if (fileOpen) {
      ov_clear(&file);
    }
  }

  // Decodes until `bytes` of converted samples are ready or the file has ended.
  void Fill(int bytes) {
    std::array<char, 4096> decoded{};
    while (!ended && SDL_AudioStreamAvailable(convert) < bytes) {
      int section = 0;
      // 16-bit signed samples in the machine's byte order, matching the AUDIO_S16SYS input of
      // `convert`.
      long got = ov_read(&file, decoded.data(), static_cast<int>(decoded.size()),
                         SDL_BYTEORDER == SDL_BIG_ENDIAN ? 1 : 0, 2, 1, &section);
      if (got > 0) {
        SDL_AudioStreamPut(convert, decoded.data(), static_cast<int>(got));
        readSinceStart = true;
      } else if (got == 0 && !once && readSinceStart && ov_pcm_seek(&file, 0) == 0) {
        readSinceStart = false; // round again: a loop (one without samples ends instead)
      } else if (got != OV_HOLE) {
        // The converter holds back some samples while it resamples; flushing lets the last ones
        // out.
        SDL_AudioStreamFlush(convert);
        ended = true;
      }
    }
  }

  bool Silent() const {
    // Both gain and target must be zero: a stream that has just begun to fade in also has gain 0.
    // An ended stream counts only once its converted samples are used up.
    return (gain <= 0 && target <= 0) || (ended && SDL_AudioStreamAvailable(convert) == 0);
  }
};

MixerAudio::MixerAudio(std::filesystem::path assetsRoot) : SilentAudio(std::move(assetsRoot)) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    SayNoSound(SDL_GetError());
    return;
  }
  Mix_Init(MIX_INIT_OGG);
  if (Mix_OpenAudio(DeviceRate, AUDIO_S16SYS, DeviceChannels, DeviceChunk) != 0) {
    SayNoSound(Mix_GetError());
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  Uint16 format = 0;
  // The values in use are read back, because streams are converted to them and fades are counted
  // in them.
  Mix_QuerySpec(&rate, &format, &channels);
  Mix_AllocateChannels(MixerChannels);
  // Samples, not bytes: 2048 frames * 2 channels * 2 = 8192, twice one callback, so Mix seldom has
  // to grow it.
  scratch.resize(static_cast<std::size_t>(DeviceChunk) * static_cast<std::size_t>(channels) * 2);
  // Set last: the audio thread may call Mix from here on, and it uses `channels` and `scratch`.
  Mix_HookMusic(&MixerAudio::MixMusic, this);
  opened = true;
}

MixerAudio::~MixerAudio() {
  if (!opened) {
    return;
  }
  // The hook goes first, so that Mix no longer runs on this object, and the channels stop before
  // the chunks they play are freed.
  Mix_HookMusic(nullptr, nullptr);
  Mix_HaltChannel(-1);
  for (auto& [name, chunk] : chunks) {
    Mix_FreeChunk(chunk);
  }
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void MixerAudio::PlayMusic(const std::string& name, double fadeSeconds, bool once) {
  if (!opened) {
    return;
  }
  // Called before the lock below is taken, because it takes the same mutex, which one thread must
  // not lock twice.
  DropFinished();
  {
    std::lock_guard hold(lock);
    if (!name.empty() && !streams.empty() && streams.back()->name == name &&
        streams.back()->target > 0) {
      return; // the same loop plays on
    }
  }
  // The file is opened and its converter made without the lock, so the audio thread does not wait
  // for the disk.
  auto next = std::make_unique<Stream>();
  next->name = name;
  next->once = once;
  std::filesystem::path file = name.empty() ? std::filesystem::path() : FileOf("music", name);
  if (!file.empty()) {
    next->fileOpen = ov_fopen(file.c_str(), &next->file) == 0;
    if (!next->fileOpen) {
      Log::Error("Music " + Log::Value(name) + " could not be read from " + file.string());
    }
  }
  if (next->fileOpen) {
    const vorbis_info* info = ov_info(&next->file, -1);
    next->convert = SDL_NewAudioStream(AUDIO_S16SYS, static_cast<Uint8>(info->channels),
                                       static_cast<int>(info->rate), AUDIO_S16SYS,
                                       static_cast<Uint8>(channels), rate);
  }
  // Gain change per frame: 2 seconds at 44100 give 1 / 88200. A fade of 0 gives 1, so the old
  // stream is silent after one frame.
  double step = 1.0 / std::max(1.0, fadeSeconds * rate);
  std::lock_guard hold(lock);
  // Runs even when no new stream is ready, so an empty name or an unreadable file fades the music
  // out.
  for (auto& playing : streams) {
    playing->target = 0;
    playing->step = step;
  }
  if (next->convert != nullptr) {
    next->gain = fadeSeconds > 0 ? 0 : 1;
    next->step = step;
    streams.push_back(std::move(next));
  }
  // Two at most: the one fading in and the one fading out.
  while (streams.size() > 2) {
    finished.push_back(std::move(streams.front()));
    streams.erase(streams.begin());
  }
}

void MixerAudio::PlaySound(const std::string& name) {
  if (!opened) {
    return;
  }
  auto found = chunks.find(name);
  if (found == chunks.end()) {
    std::filesystem::path file = FileOf("sounds", name);
    // The limit counts failed files too. Once it is reached, new names stay silent while those
    // already held still play.
    if (file.empty() || chunks.size() >= MostChunks) {
      return;
    }
    Mix_Chunk* chunk = Mix_LoadWAV(file.c_str());
    if (chunk == nullptr) {
      Log::Error("Sound " + Log::Value(name) + " could not be read from " + file.string() + ": " +
                 Mix_GetError());
    }
    found = chunks.emplace(name, chunk).first; // a broken file is tried once
  }
  if (found->second != nullptr) {
    // -1 takes any free channel; with all 8 busy the sound is dropped.
    Mix_PlayChannel(-1, found->second, 0);
  }
}

void MixerAudio::SetPaused(bool pause) {
  if (!opened) {
    return;
  }
  {
    std::lock_guard hold(lock);
    // Stops the music: Mix returns early, so streams keep their position and their fade. The
    // channels are paused separately below.
    paused = pause;
  }
  if (pause) {
    Mix_Pause(-1);
  } else {
    Mix_Resume(-1);
  }
}

void MixerAudio::SetVolumes(double music, double sounds) {
  if (!opened) {
    return;
  }
  {
    std::lock_guard hold(lock);
    musicGain = std::clamp(music, 0.0, 1.0);
  }
  // The mixer counts volume from 0 to 128, so 0.5 becomes 64. It is set on the channels only; the
  // music's gain is applied in Mix.
  Mix_Volume(-1, static_cast<int>(std::lround(std::clamp(sounds, 0.0, 1.0) * MIX_MAX_VOLUME)));
  DropFinished();
}

void MixerAudio::DropFinished() {
  // Declared outside the locked block, so the streams are destroyed after the lock is released.
  std::vector<std::unique_ptr<Stream>> gone;
  {
    std::lock_guard hold(lock);
    gone.swap(finished);
  }
  // Freed here, out of the audio thread's way.
}

void MixerAudio::MixMusic(void* self, unsigned char* out, int bytes) {
  static_cast<MixerAudio*>(self)->Mix(out, bytes);
}

// Audio thread: adds every stream, at its gain and the music volume, to what the mixer holds.
void MixerAudio::Mix(unsigned char* out, int bytes) {
  std::lock_guard hold(lock);
  if (paused || streams.empty()) {
    return;
  }
  auto* mixed = reinterpret_cast<Sint16*>(out);
  const int samples = bytes / static_cast<int>(sizeof(Sint16));
  if (scratch.size() < static_cast<std::size_t>(samples)) {
    scratch.resize(static_cast<std::size_t>(samples));
  }
  for (auto& stream : streams) {
    // May leave less than `bytes` ready when the file has ended; the rest of the buffer then stays
    // as the mixer gave it.
    stream->Fill(bytes);
    int got = SDL_AudioStreamGet(stream->convert, scratch.data(), bytes);
    int count = std::max(0, got) / static_cast<int>(sizeof(Sint16));
    for (int at = 0; at < count; at += channels) {
      // One gain for all channels of a frame, moved once per frame, so the fade's length does not
      // depend on the channel count.
      double gain = stream->gain * musicGain;
      for (int c = 0; c < channels && at + c < count; ++c) {
        int value = mixed[at + c] + static_cast<int>(std::lround(scratch[at + c] * gain));
        // The sum can leave the 16-bit range: 30000 + 10000 is held at 32767 instead of wrapping
        // to a negative value.
        mixed[at + c] = static_cast<Sint16>(std::clamp(value, -32768, 32767));
      }
      if (stream->gain < stream->target) {
        // min and max stop the gain exactly on its target, which Silent relies on to see a
        // finished fade.
        stream->gain = std::min(stream->target, stream->gain + stream->step);
      } else if (stream->gain > stream->target) {
        stream->gain = std::max(stream->target, stream->gain - stream->step);
      }
    }
  }
  for (auto at = streams.begin(); at != streams.end();) {
    if ((*at)->Silent()) {
      // Only handed over here; closing the file is left to DropFinished.
      finished.push_back(std::move(*at));
      at = streams.erase(at);
    } else {
      ++at;
    }
  }
}

} // namespace Orvanel::Platform::Sdl
