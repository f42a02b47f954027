// The espeak-ng voice: a sentence becomes samples (in memory, played nowhere), the voice follows a
// language it has, Stop silences what is playing, and a library that is not there is a voice that
// says so.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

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

TEST(EspeakSpeech, StopCutsWhatIsBeingHeardAtOnce) {
  setenv("SDL_AUDIODRIVER", "dummy", 0); // a sound output that plays in real time, to nowhere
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
