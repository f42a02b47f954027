#include "platform/espeak/espeak_speech.hpp"

#include <SDL.h>
#include <dlfcn.h>
#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>

#include "platform/log.hpp"
#include "platform/text.hpp"

namespace Orvanel::Platform::Espeak {

struct EspeakSpeech::Library {
  void* handle = nullptr;
  decltype(&espeak_Initialize) initialize = nullptr;
  decltype(&espeak_SetSynthCallback) setSynthCallback = nullptr;
  decltype(&espeak_Synth) synth = nullptr;
  decltype(&espeak_Synchronize) synchronize = nullptr;
  decltype(&espeak_SetVoiceByProperties) setVoiceByProperties = nullptr;
  decltype(&espeak_ListVoices) listVoices = nullptr;
  std::string error;       // why it cannot be used, "" when it can
  int initialisedFor = -1; // the output mode it was started for
  int sampleRate = 0;

  // "" when every function was found.
  std::string Open(const std::string& file) {
    // RTLD_NOW makes unresolved symbols fail here rather than at a first call in mid-game.
    handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      return "the speech library " + file + " is not installed (Debian: libespeak-ng1)";
    }
    auto take = [&](auto& function, const char* name) {
      function =
          reinterpret_cast<std::remove_reference_t<decltype(function)>>(::dlsym(handle, name));
      return function != nullptr;
    };
    if (!take(initialize, "espeak_Initialize") ||
        !take(setSynthCallback, "espeak_SetSynthCallback") || !take(synth, "espeak_Synth") ||
        !take(synchronize, "espeak_Synchronize") ||
        !take(setVoiceByProperties, "espeak_SetVoiceByProperties") ||
        !take(listVoices, "espeak_ListVoices")) {
      return "the speech library " + file + " lacks a function the game needs";
    }
    return {};
  }
};

namespace {

// The library keeps its state in globals: it is opened and started once per process and stays
// (stopping and unloading it would drop memory it still holds). One voice uses it at a time.
EspeakSpeech::Library& Shared(const std::string& file) {
  static std::mutex opening;
  static auto* opened = new std::map<std::string, EspeakSpeech::Library*>(); // stays, as above
  std::lock_guard<std::mutex> hold(opening);
  // A new file name gets a null entry. A failed open stays in the map as well, so later voices get
  // the same error without another try.
  auto& library = (*opened)[file];
  if (library == nullptr) {
    library = new EspeakSpeech::Library();
    library->error = library->Open(file);
  }
  return *library;
}

// The callback finds its voice here, which works only on the thread that called synth.
thread_local EspeakSpeech* synthesising = nullptr; // the worker's, while it synthesises

// "pt_BR", "en-US.UTF-8" -> "pt-br", "en-us".
std::string LanguageKey(std::string language) {
  language = language.substr(0, language.find_first_of(".@"));
  std::replace(language.begin(), language.end(), '_', '-');
  // Taking unsigned char matters: tolower is undefined for negative values, which a plain char can
  // hold.
  std::transform(language.begin(), language.end(), language.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return language;
}

} // namespace

// Returning 1 ends the text, 0 lets it go on. Stays outside the unnamed namespaces because the
// header befriends this very function, giving it Cut and Keep.
int OnSynth(short* wav, int count, void* /*events*/) {
  EspeakSpeech* self = synthesising;
  if (self == nullptr) {
    return 0;
  }
  if (self->Cut()) {
    return 1; // a new passage: stop this text here
  }
  if (wav != nullptr && count > 0) {
    self->Keep(wav, count);
  }
  return 0;
}

namespace {
int Callback(short* wav, int count, espeak_EVENT* events) {
  return OnSynth(wav, count, events);
}
} // namespace

namespace {

// The sound output the samples are queued on: SDL's, which plays a queue that can be emptied at
// once (the library's own playback plays a text to its end, whatever the callback says).
SDL_AudioDeviceID OpenSoundOutput(int rate, std::string& error) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = std::string("there is no sound output (") + SDL_GetError() + ")";
    return 0;
  }
  // SDL's dummy driver takes the samples and plays them nowhere: a voice on it would be silent.
  if (const char* driver = SDL_GetCurrentAudioDriver();
      driver != nullptr && std::strcmp(driver, "dummy") == 0) {
    error = "there is no sound output (the sound driver is SDL's dummy one, which plays nothing)";
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return 0;
  }
  SDL_AudioSpec wanted{};
  wanted.freq = rate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = 1024;
  SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
  if (device == 0) {
    error = std::string("the sound output could not be opened (") + SDL_GetError() + ")";
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return 0;
  }
  SDL_PauseAudioDevice(device, 0);
  return device;
}

} // namespace

EspeakSpeech::EspeakSpeech(Output output, std::string library) {
  worker = std::thread([this, library = std::move(library)] { Run(library); });
  // The library starts on its worker; wait for it, once, so Unavailable and SetLanguage answer.
  std::unique_lock<std::mutex> hold(lock);
  idle.wait(hold, [this] { return started; });
  // The sound output is SDL's, opened and closed on this thread (SDL keeps state per thread).
  if (output == Output::Play && unavailable.empty()) {
    device = OpenSoundOutput(sampleRate, unavailable);
    if (device == 0) {
      Log::Info("No voice: " + unavailable + ".");
    }
  }
}

EspeakSpeech::~EspeakSpeech() {
  {
    std::lock_guard<std::mutex> hold(lock);
    ending = true;
    ++generation;
    jobs.clear();
  }
  wake.notify_all();
  worker.join();
  if (device != 0) {
    SDL_CloseAudioDevice(device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) {
      SDL_Quit(); // the last user of SDL: its own state goes too
    }
  }
}

std::string EspeakSpeech::Unavailable() const {
  std::lock_guard<std::mutex> hold(lock);
  return unavailable;
}

// True means a voice was found and the change queued; texts queued earlier still use the old
// voice. With only "pt" on offer, "pt_BR" becomes "pt-br", misses, and falls back to "pt".
bool EspeakSpeech::SetLanguage(const std::string& language) {
  std::string key = LanguageKey(language);
  std::lock_guard<std::mutex> hold(lock);
  if (!unavailable.empty()) {
    return false;
  }
  // The language with its region if a voice speaks it, else the language alone.
  std::string chosen;
  if (languages.contains(key)) {
    chosen = key;
  } else if (std::string base = key.substr(0, key.find('-')); languages.contains(base)) {
    chosen = base;
  } else {
    return false;
  }
  jobs.push_back({generation, true, chosen});
  wake.notify_all();
  return true;
}

void EspeakSpeech::Say(std::u16string_view text) {
  std::lock_guard<std::mutex> hold(lock);
  if (!unavailable.empty() || text.empty()) {
    return;
  }
  jobs.push_back({generation, false, ToUtf8(std::u16string(text))});
  wake.notify_all();
}

void EspeakSpeech::Stop() {
  std::lock_guard<std::mutex> hold(lock);
  ++generation;
  std::erase_if(jobs, [](const Job& job) { return !job.voice; }); // a voice change still holds
  if (device != 0) {
    SDL_ClearQueuedAudio(device); // what was made of the old text stops sounding now
  }
}

double EspeakSpeech::QueuedSeconds() const {
  std::lock_guard<std::mutex> hold(lock);
  if (device == 0 || sampleRate <= 0) {
    return 0;
  }
  return static_cast<double>(SDL_GetQueuedAudioSize(device)) / sizeof(std::int16_t) / sampleRate;
}

void EspeakSpeech::WaitIdle() {
  std::unique_lock<std::mutex> hold(lock);
  idle.wait(hold, [this] { return jobs.empty() && !busy; });
}

std::vector<std::int16_t> EspeakSpeech::Samples() const {
  std::lock_guard<std::mutex> hold(lock);
  return samples;
}

bool EspeakSpeech::Cut() const {
  std::lock_guard<std::mutex> hold(lock);
  return ending || current != generation;
}

void EspeakSpeech::Keep(const short* wav, int count) {
  std::lock_guard<std::mutex> hold(lock);
  if (current != generation) {
    return; // made before a Stop that came meanwhile
  }
  if (device != 0) {
    SDL_QueueAudio(device, wav, static_cast<Uint32>(count) * sizeof(short));
  } else {
    samples.insert(samples.end(), wav, wav + count);
  }
}

void EspeakSpeech::Run(const std::string& file) {
  lib = &Shared(file);
  std::string error = lib->error;
  int rate = 0;
  if (error.empty()) {
    // Samples come back through the callback in both outputs; Play queues them on the sound
    // output, where Stop can cut them.
    espeak_AUDIO_OUTPUT mode = AUDIO_OUTPUT_SYNCHRONOUS;
    if (lib->initialisedFor != static_cast<int>(mode)) {
      lib->sampleRate = lib->initialize(mode, 200, nullptr, 0);
      lib->initialisedFor = static_cast<int>(mode);
    }
    rate = lib->sampleRate;
    if (rate <= 0) {
      error = "the speech library found no voice data or no sound output";
    }
  }
  std::set<std::string> spoken;
  if (error.empty()) {
    lib->setSynthCallback(Callback);
    for (const espeak_VOICE** voice = lib->listVoices(nullptr);
         voice != nullptr && *voice != nullptr; ++voice) {
      // A list of (priority byte, language, NUL), ended by a zero priority.
      for (const char* p = (*voice)->languages; p != nullptr && *p != 0;) {
        ++p;
        spoken.insert(LanguageKey(p));
        p += std::strlen(p) + 1;
      }
    }
  }
  {
    std::lock_guard<std::mutex> hold(lock);
    unavailable = error;
    languages = std::move(spoken);
    sampleRate = rate;
    started = true;
  }
  idle.notify_all();
  if (!error.empty()) {
    Log::Info("No voice: " + error + ".");
    return;
  }
  while (true) {
    Job job;
    {
      std::unique_lock<std::mutex> hold(lock);
      busy = false;
      idle.notify_all();
      wake.wait(hold, [this] { return ending || !jobs.empty(); });
      if (ending) {
        break;
      }
      job = std::move(jobs.front());
      jobs.pop_front();
      busy = true;
      current = job.generation;
    }
    if (job.voice) {
      espeak_VOICE wanted{};
      wanted.languages = job.text.c_str();
      lib->setVoiceByProperties(&wanted);
      continue;
    }
    synthesising = this;
    lib->synth(job.text.c_str(), job.text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8,
               nullptr, nullptr);
    lib->synchronize();
    synthesising = nullptr;
  }
}

bool EspeakSpeech::Speaking() const {
  std::lock_guard hold(lock);
  return busy || !jobs.empty();
}

// Const so that Unavailable can call it, hence the mutable voice. The first call blocks while the
// library starts.
EspeakSpeech& OnDemandSpeech::Open() const {
  if (!voice) {
    voice = std::make_unique<EspeakSpeech>(output);
    if (!language.empty()) {
      voice->SetLanguage(language);
    }
  }
  return *voice;
}

std::string OnDemandSpeech::Unavailable() const {
  return Open().Unavailable();
}

bool OnDemandSpeech::SetLanguage(const std::string& wanted) {
  language = wanted;
  // Before opening, true only means the language was stored.
  return !voice || voice->SetLanguage(wanted); // checked when it opens, else now
}

void OnDemandSpeech::Say(std::u16string_view text) {
  Open().Say(text);
}

void OnDemandSpeech::Stop() {
  // Stopping an unopened voice must not open the library.
  if (voice) {
    voice->Stop();
  }
}

} // namespace Orvanel::Platform::Espeak
