#pragma once
// Speech through the espeak-ng library, opened at run time (a missing library is a voice that
// says so, not a game that does not start). Every call into the library runs on one worker
// thread; the game's calls only queue work for it. The library keeps one state per process:
// one EspeakSpeech at a time.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/speech.hpp"

namespace Orvanel::Platform::Espeak {

enum class Output {
  Play,   // queued on the sound output, where Stop cuts it at once
  Memory, // into Samples(), played nowhere (tests)
};

class EspeakSpeech : public ISpeech {
public:
  // `library`: the shared library to open.
  explicit EspeakSpeech(Output output, std::string library = "libespeak-ng.so.1");
  ~EspeakSpeech() override;
  EspeakSpeech(const EspeakSpeech&) = delete;
  EspeakSpeech& operator=(const EspeakSpeech&) = delete;

  std::string Unavailable() const override;
  bool SetLanguage(const std::string& language) override;
  void Say(std::u16string_view text) override;
  void Stop() override;
  bool Speaking() const override;

  // Blocks until everything queued has been spoken (tests).
  void WaitIdle();
  // The samples synthesised so far (Memory output), 16-bit mono at SampleRate().
  std::vector<std::int16_t> Samples() const;
  int SampleRate() const { return sampleRate; }
  // How much of what was said is still waiting to be heard (Play output), in seconds.
  double QueuedSeconds() const;

  struct Library; // the functions taken from the shared library

private:
  struct Job {
    std::uint64_t generation;
    bool voice; // a voice change rather than a text
    std::string text;
  };
  void Run(const std::string& library);
  friend int OnSynth(short* wav, int count, void* events);
  bool Cut() const;
  void Keep(const short* wav, int count);

  mutable std::mutex lock;
  std::condition_variable wake;
  std::condition_variable idle;
  std::deque<Job> jobs;
  bool busy = false;
  bool ending = false;
  bool started = false;
  std::string unavailable;
  std::set<std::string> languages; // those the voices speak, lower case with '-'
  std::uint64_t generation = 0;    // bumped by Stop
  std::vector<std::int16_t> samples;
  int sampleRate = 0;
  std::uint64_t current = 0; // generation of the job being spoken
  std::uint32_t device = 0;  // the sound output (Play), 0 when none
  Library* lib = nullptr;    // shared by the process, see Shared
  std::thread worker;
};

// An espeak-ng voice opened when it is first needed (Unavailable asks, or the voice is turned
// on): the library, and the sound output it opens, stay untouched for a player who never turns
// the voice on. Main thread only.
class OnDemandSpeech : public ISpeech {
public:
  explicit OnDemandSpeech(Output output) : output(output) {}
  std::string Unavailable() const override;
  bool SetLanguage(const std::string& language) override;
  void Say(std::u16string_view text) override;
  void Stop() override;
  bool Speaking() const override { return voice != nullptr && voice->Speaking(); }

private:
  EspeakSpeech& Open() const;
  Output output;
  std::string language;
  mutable std::unique_ptr<EspeakSpeech> voice;
};

} // namespace Orvanel::Platform::Espeak
