// The espeak-ng voice: a sentence becomes samples (in memory, played nowhere), the voice follows a
// language it has, Stop silences what is playing, and a library that is not there is a voice that
// says so.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/espeak/espeak_speech.hpp"

namespace Orvanel::Platform::Espeak {
namespace {

TEST(EspeakSpeech, ASentenceBecomesAudioSamplesInMemory) {
  EspeakSpeech speech(Output::Memory);
  ASSERT_EQ(speech.Unavailable(), "");
  EXPECT_TRUE(speech.SetLanguage("en_GB.UTF-8"));
  speech.Say(u"The office is yours.");
  speech.WaitIdle();
  std::vector<std::int16_t> samples = speech.Samples();
  ASSERT_GT(speech.SampleRate(), 0);
  // About a second of speech, and not silence.
  EXPECT_GT(samples.size(), static_cast<std::size_t>(speech.SampleRate()) / 2);
  auto loudest = std::max_element(samples.begin(), samples.end(), [](auto a, auto b) {
    return std::abs(static_cast<int>(a)) < std::abs(static_cast<int>(b));
  });
  EXPECT_GT(std::abs(static_cast<int>(*loudest)), 1000);
}

TEST(EspeakSpeech, TheVoiceFollowsALanguageItHasAndStopCutsTheQueue) {
  EspeakSpeech speech(Output::Memory);
  ASSERT_EQ(speech.Unavailable(), "");
  struct Case {
    const char* locale;
    bool spoken;
  };
  for (Case c : {Case{"de_DE", true}, Case{"pt_BR", true}, Case{"fr", true}, Case{"xx_YY", false},
                 Case{"", false}}) {
    EXPECT_EQ(speech.SetLanguage(c.locale), c.spoken) << c.locale;
  }
  for (int i = 0; i < 20; ++i) {
    speech.Say(u"A long queue of passages that nobody waits to hear to the end.");
  }
  speech.Stop();
  speech.WaitIdle();
  // At most the sentence under way when Stop came was spoken, not twenty.
  EXPECT_LT(speech.Samples().size(), static_cast<std::size_t>(speech.SampleRate()) * 8);
}

// Sets an environment variable for one scope.
class ScopedEnv {
public:
  ScopedEnv(const char* name, const char* value) : name(name) {
    if (const char* old = std::getenv(name)) {
      before = old;
    }
    setenv(name, value, 1);
  }
  ~ScopedEnv() {
    if (before) {
      setenv(name, before->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
  const char* name;
  std::optional<std::string> before;
};

TEST(EspeakSpeech, StopCutsWhatIsBeingHeardAtOnce) {
  // SDL's disk driver plays in real time, into a file: a queue that drains as it would be heard.
  std::string file = ::testing::TempDir() + "espeak_speech_test.raw";
  ScopedEnv driver("SDL_AUDIODRIVER", "disk");
  ScopedEnv into("SDL_DISKAUDIOFILE", file.c_str());
  EspeakSpeech speech(Output::Play);
  ASSERT_EQ(speech.Unavailable(), "");
  speech.Say(u"Three in the morning. The resignation letter glows on your laptop, the cursor "
             u"blinking after the last line. Twelve years of cutting other people's videos. "
             u"Tonight you want to make your own, and one click leaves no way back.");
  speech.WaitIdle(); // made, and for the most part still to be heard
  ASSERT_GT(speech.QueuedSeconds(), 1.0);
  speech.Stop();
  EXPECT_EQ(speech.QueuedSeconds(), 0) << "a new passage does not wait for the old one to end";
  speech.Say(u"Coffee?");
  speech.WaitIdle();
  EXPECT_GT(speech.QueuedSeconds(), 0) << "and the voice goes on with the next";
  speech.Stop();
  std::filesystem::remove(file);
}

// A voice with nowhere to be heard says so, and takes nothing to say.
TEST(EspeakSpeech, NoSoundOutputIsAVoiceThatSaysSo) {
  struct Case {
    const char* driver;
    const char* because;
  };
  for (Case c : {Case{"dummy", "SDL's dummy one, which plays nothing"},
                 Case{"no-such-driver", "there is no sound output"}}) {
    ScopedEnv driver("SDL_AUDIODRIVER", c.driver);
    EspeakSpeech speech(Output::Play);
    EXPECT_NE(speech.Unavailable().find(c.because), std::string::npos)
        << c.driver << ": " << speech.Unavailable();
    speech.Say(u"Nothing.");
    EXPECT_FALSE(speech.Speaking()) << c.driver;
    EXPECT_EQ(speech.QueuedSeconds(), 0) << c.driver;
  }
}

TEST(EspeakSpeech, AMissingLibraryIsAVoiceThatSaysSo) {
  EspeakSpeech speech(Output::Memory, "libespeak-ng-not-here.so.9");
  EXPECT_NE(speech.Unavailable().find("libespeak-ng-not-here.so.9 is not installed"),
            std::string::npos)
      << speech.Unavailable();
  EXPECT_FALSE(speech.SetLanguage("en"));
  speech.Say(u"Nothing.");
  speech.Stop();
  EXPECT_TRUE(speech.Samples().empty());
}

} // namespace
} // namespace Orvanel::Platform::Espeak
