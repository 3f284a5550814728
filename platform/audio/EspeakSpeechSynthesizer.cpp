#include "platform/audio/EspeakSpeechSynthesizer.h"

#include "platform/audio/BusHandOff.h"
#include "platform/audio/EspeakSynthesis.h"
#include "platform/audio/GStreamerLoop.h"
#include "platform/audio/Playbin.h"
#include "platform/foundation/Diagnostics.h"

#include <gst/gst.h>

#include <cstring>
#include <exception>

namespace platform::audio {
namespace {

// appsrc ! audioconvert ! audioresample ! sink, for one piece of speech.
GstElement* makeSpeechPipeline(const AudioOutputOptions& options, int sampleRate,
                               GstElement** source) {
  GstElement* sink = makeAudioSink(options);
  GstElement* pipeline = gst_pipeline_new(nullptr);
  *source = gst_element_factory_make("appsrc", nullptr);
  GstElement* convert = gst_element_factory_make("audioconvert", nullptr);
  GstElement* resample = gst_element_factory_make("audioresample", nullptr);
  if (!*source || !convert || !resample) {
    for (GstElement* element : {*source, convert, resample, sink}) {
      if (element) {
        gst_object_unref(gst_object_ref_sink(element));
      }
    }
    gst_object_unref(pipeline);
    throw std::runtime_error("GStreamer's appsrc, audioconvert or audioresample is missing");
  }
  GstCaps* caps = gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "S16LE", "rate",
                                      G_TYPE_INT, sampleRate, "channels", G_TYPE_INT, 1, "layout",
                                      G_TYPE_STRING, "interleaved", nullptr);
  g_object_set(*source, "caps", caps, "format", GST_FORMAT_TIME, nullptr);
  gst_caps_unref(caps);
  gst_bin_add_many(GST_BIN(pipeline), *source, convert, resample, sink, nullptr);
  if (!gst_element_link_many(*source, convert, resample, sink, nullptr)) {
    gst_object_unref(pipeline);
    throw std::runtime_error("the speech pipeline cannot be linked");
  }
  return pipeline;
}

void push(GstElement* source, const SpeechAudio& audio) {
  const gsize bytes = audio.samples.size() * sizeof(std::int16_t);
  GstBuffer* buffer = gst_buffer_new_allocate(nullptr, bytes, nullptr);
  gst_buffer_fill(buffer, 0, audio.samples.data(), bytes);
  GST_BUFFER_PTS(buffer) = 0;
  GST_BUFFER_DURATION(buffer) =
      gst_util_uint64_scale(audio.samples.size(), GST_SECOND, audio.sampleRate);
  GstFlowReturn flow = GST_FLOW_OK;
  g_signal_emit_by_name(source, "push-buffer", buffer, &flow);
  gst_buffer_unref(buffer);
  g_signal_emit_by_name(source, "end-of-stream", &flow);
}

}  // namespace

EspeakSpeechSynthesizer::EspeakSpeechSynthesizer(AudioOutputOptions options)
    : options_(std::move(options)), thread_([this](std::stop_token stop) { run(stop); }) {
  GStreamerLoop::shared();  // initialises GStreamer
}

EspeakSpeechSynthesizer::~EspeakSpeechSynthesizer() {
  stopSpeaking();
  thread_.request_stop();
  wake_.notify_all();
}

std::optional<SpeechVoice> EspeakSpeechSynthesizer::voice(std::string_view languageCode) const {
  return EspeakSynthesis::voice(languageCode);
}

void EspeakSpeechSynthesizer::speak(SpeechUtterance utterance) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(utterance));
    speaking_.store(true);
  }
  wake_.notify_all();
}

void EspeakSpeechSynthesizer::stopSpeaking() {
  std::lock_guard lock(mutex_);
  queue_.clear();
  generation_.fetch_add(1);
  speaking_.store(false);
}

void EspeakSpeechSynthesizer::run(std::stop_token stop) {
  while (true) {
    std::unique_lock lock(mutex_);
    if (!wake_.wait(lock, stop, [this] { return !queue_.empty(); })) {
      return;
    }
    SpeechUtterance utterance = std::move(queue_.front());
    queue_.pop_front();
    const std::uint64_t generation = generation_.load();
    lock.unlock();
    try {
      const SpeechAudio audio =
          EspeakSynthesis::synthesize(utterance, [&] { return stopped(generation); });
      if (!stopped(generation) && !audio.samples.empty()) {
        play(audio, generation);
      }
    } catch (const std::exception& error) {
      // Never the text itself: it may be anything the user looked up.
      diagnostic(std::string("EspeakSpeechSynthesizer speech failed: ") + error.what());
    }
    lock.lock();
    if (queue_.empty() && !stopped(generation)) {
      speaking_.store(false);
    }
  }
}

void EspeakSpeechSynthesizer::play(const SpeechAudio& audio, std::uint64_t generation) {
  GstElement* source = nullptr;
  GstElement* pipeline = makeSpeechPipeline(options_, audio.sampleRate, &source);
  GstBus* bus = gst_element_get_bus(pipeline);
  handMessagesOver(bus);
  push(source, audio);
  const bool started =
      gst_element_set_state(pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
  // This thread waits on the bus itself, looking for a stop every few milliseconds.
  while (started && !stopped(generation)) {
    GstMessage* message = takeOver(gst_bus_timed_pop_filtered(
        bus, 10 * GST_MSECOND, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)));
    if (!message) {
      continue;
    }
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
      diagnostic("EspeakSpeechSynthesizer playback failed: " + errorText(message));
    }
    gst_message_unref(message);
    break;
  }
  gst_object_unref(bus);
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(pipeline);
}

}  // namespace platform::audio
